// Message-sequence checks.
#include "support/message_log.h"

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace morvelle::testing {

namespace {
// Records what reaches "Recorder" windows and compares such records with expected sequences. The
// window procedure appends to the log behind message_log(), then lets g_answer reply or falls back
// to DefWindowProc; messages_of picks out one window's share and expect_sequence judges it. The
// log and g_answer are shared by all recorder windows, and nothing here empties the log, so
// entries last until a test clears it through the returned reference.
std::function<std::optional<LRESULT>(const LoggedMessage&)> g_answer;

LRESULT RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LoggedMessage logged{window, message, wParam, lParam};
    // Logged before it is answered, so messages sent while this one is being handled follow it in
    // the log.
    message_log().push_back(logged);
    // Only an empty optional falls through to DefWindowProc; an answer of 0 is still an answer and
    // is returned.
    if (g_answer)
        if (auto result = g_answer(logged)) return *result;
    return DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

std::vector<LoggedMessage>& message_log() {
    static std::vector<LoggedMessage> log;
    return log;
}

std::string message_name(UINT message) {
    static const std::map<UINT, const char*> names = {
        {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},
        {WM_ACTIVATE, "WM_ACTIVATE"},     {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},   {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},           {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_SETCURSOR, "WM_SETCURSOR"},   {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},           {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCHAR, "WM_SYSCHAR"},       {WM_TIMER, "WM_TIMER"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_USER, "WM_USER"},
    };
    auto found = names.find(message);
    if (found != names.end()) return found->second;
    // Messages outside the table appear as hexadecimal numbers, so WM_USER + 1 reads as 0x401.
    std::ostringstream out;
    out << "0x" << std::hex << message;
    return out.str();
}

std::string describe(const std::vector<LoggedMessage>& log) {
    std::ostringstream out;
    for (const LoggedMessage& m : log)
        out << "  " << message_name(m.message) << " hwnd=" << m.window << " wParam=" << m.wParam
            << " lParam=" << m.lParam << "\n";
    return out.str();
}

void register_recorder(std::function<std::optional<LRESULT>(const LoggedMessage&)> answer) {
    // Each call replaces the answer, and a call without one clears the previous answer. This
    // happens whatever RegisterClass returns below, as its result is not looked at.
    g_answer = std::move(answer);
    WNDCLASS window_class{};
    // Without this style a quick second press would arrive as another WM_LBUTTONDOWN instead of
    // WM_LBUTTONDBLCLK.
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = RecorderProc;
    window_class.lpszClassName = "Recorder";
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&window_class);
}

std::vector<LoggedMessage> messages_of(HWND window, std::initializer_list<UINT> ignored) {
    std::vector<LoggedMessage> result;
    for (const LoggedMessage& m : message_log()) {
        if (m.window != window) continue;
        if (std::find(ignored.begin(), ignored.end(), m.message) != ignored.end()) continue;
        result.push_back(m);
    }
    return result;
}

void expect_sequence(const std::vector<LoggedMessage>& got, const std::vector<Expected>& want,
                     const char* file, int line) {
    // Comparing the sizes first keeps got[i] in range, since the loop does not start when they
    // differ.
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < want.size(); ++i) {
        // A parameter counts only when it is set, and a set 0 is compared like any other value.
        // Expected{WM_TIMER, 1} accepts any lParam but rejects wParam 2.
        same = got[i].message == want[i].message &&
               (!want[i].wParam || got[i].wParam == *want[i].wParam) &&
               (!want[i].lParam || got[i].lParam == *want[i].lParam);
    }
    if (same) return;
    std::ostringstream expected;
    for (const Expected& e : want) {
        expected << "  " << message_name(e.message);
        if (e.wParam) expected << " wParam=" << *e.wParam;
        if (e.lParam) expected << " lParam=" << *e.lParam;
        expected << "\n";
    }
    // This failure is not fatal: the test carries on after the report.
    ADD_FAILURE_AT(file, line) << "message sequence differs\nexpected:\n"
                               << expected.str() << "received:\n"
                               << describe(got);
}

void register_saving_class() {
    WNDCLASS saving{};
    saving.style = CS_SAVEBITS;
    saving.lpfnWndProc = DefWindowProc;
    saving.lpszClassName = "SavesBits";
    saving.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // A refused registration stops the test here, not later at a window that could not be created.
    if (!RegisterClass(&saving))
        throw std::runtime_error("cannot register SavesBits");
}

}  // namespace morvelle::testing
