// The portal's screenshot, through libdbus.
//
// The call returns a request object at once; the answer comes later as that object's
// Response signal, whose path is known before the call (the portal's documented rule), so
// the signal is listened for before asking and cannot be missed.
#include "display/wayland/portal_screenshot.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "desktop/image/desktop_image.h"

namespace win16::detail {

namespace {

// Fetches a picture of the desktop over a private D-Bus connection and hands it back at the wanted
// size, or gives a reason why there is none. portal_screenshot() drives it all: it finds the bus
// address, registers, works out the request's path, adds a match for it, sends the call and then
// pops messages until the matching Response arrives. The URI in that signal becomes a path through
// path_of_file_uri(), and the file is loaded and removed. One deadline covers both the call and
// the wait for the signal.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenshotInterface = "org.freedesktop.portal.Screenshot";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kRequestPathPrefix = "/org/freedesktop/portal/desktop/request/";

// A private connection must be closed by its owner before the last reference goes. Closing a
// shared one is an error in libdbus, so this belongs with dbus_connection_open_private.
struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A DBusError that frees itself.
struct Error {
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    bool is(const char* name) const { return dbus_error_has_name(&error, name); }
    DBusError error;
};

// The session bus's address: the environment's, else the usual socket of the user's
// session. Never libdbus's autolaunch, which would start a bus of its own for nobody.
std::string session_bus_address() {
    // A variable that is set but empty counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info;
    // With XDG_RUNTIME_DIR at /run/user/1000 this tests /run/user/1000/bus. Without a socket
    // there, the empty result makes portal_screenshot() give up before connecting.
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    // Characters with a meaning in D-Bus addresses, such as a comma, must be escaped. The result
    // is libdbus's memory: it is copied into the address, then given back with dbus_free.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// Adds one {sv} entry to an open array. `value` is the address of the value, so for a string a
// pointer to a char pointer, and `signature` must name the same type as `type`. After a false the
// message is half built and can only be dropped, as screenshot_call() does.
bool append_option(DBusMessageIter* dict, const char* key, int type, const char* signature,
                   const void* value) {
    DBusMessageIter entry, variant;
    return dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
           dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
           dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant) &&
           dbus_message_iter_append_basic(&variant, type, value) &&
           dbus_message_iter_close_container(&entry, &variant) &&
           dbus_message_iter_close_container(dict, &entry);
}

// Screenshot("", {handle_token: token, interactive: false}).
Message screenshot_call(const std::string& token) {
    Message call(
        dbus_message_new_method_call(kPortalName, kPortalPath, kScreenshotInterface, "Screenshot"));
    if (!call)
        return nullptr;
    DBusMessageIter arguments, options;
    dbus_message_iter_init_append(call.get(), &arguments);
    const char* parent_window = "";
    const char* handle_token = token.c_str();
    // libdbus reads a boolean as 32 bits, so a one-byte C++ bool would not do.
    const dbus_bool_t interactive = FALSE;
    if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &parent_window) ||
        !dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options) ||
        !append_option(&options, "handle_token", DBUS_TYPE_STRING, "s", &handle_token) ||
        !append_option(&options, "interactive", DBUS_TYPE_BOOLEAN, "b", &interactive) ||
        !dbus_message_iter_close_container(&arguments, &options))
        return nullptr;
    return call;
}

// The response code and the "uri" result of a Response signal; false when it is not one.
bool read_response(DBusMessage* signal, uint32_t& response, std::string& uri) {
    DBusMessageIter arguments, results;
    if (!dbus_message_iter_init(signal, &arguments) ||
        dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32)
        return false;
    dbus_message_iter_get_basic(&arguments, &response);
    // A response without results still counts as one: `uri` stays as the caller set it, and an
    // empty one is turned down later by path_of_file_uri().
    if (!dbus_message_iter_next(&arguments) ||
        dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY)
        return true;
    dbus_message_iter_recurse(&arguments, &results);
    for (; dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&results)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&results, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // Stepping to the next element moves from the entry's key to its variant, so the key must
        // be compared first.
        if (std::strcmp(key, "uri") != 0 || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&value, &text);
            // Copied, because `text` points into the message and dies with it.
            uri = text;
        }
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

PortalScreenshot refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

std::string path_of_file_uri(const std::string& uri) {
    static const std::string kScheme = "file://";
    if (uri.compare(0, kScheme.size(), kScheme) != 0 || uri.size() <= kScheme.size() ||
        uri[kScheme.size()] != '/')
        return {};
    std::string path;
    for (size_t i = kScheme.size(); i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie inside the string: a URI ending in %4 fails here. For %41, high is
        // 4 and low is 1, which makes 65, an 'A'.
        const int high = i + 2 < uri.size() ? hex_digit(uri[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(uri[i + 2]) : -1;
        // A failed first digit leaves low at -1 too, so one test covers both. %00 is refused
        // because the C calls that take the path would end it there.
        if (low < 0 || (high == 0 && low == 0))
            return {};
        path += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return path;
}

PortalScreenshot portal_screenshot(int width, int height, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    auto remaining_ms = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Never below zero, since libdbus takes -1 as a request for its default timeout or for an
        // endless wait.
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    };

    const std::string address = session_bus_address();
    if (address.empty())
        return refused("there is no D-Bus session bus");
    Error error;
    Connection bus(dbus_connection_open_private(address.c_str(), &error.error));
    if (!bus || !dbus_bus_register(bus.get(), &error.error))
        return refused("the D-Bus session bus does not answer");
    // Losing the bus must not end the process; it is to show as a false from
    // dbus_connection_read_write below.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);

    // The request's path: the caller's unique name without its colon, dots made underscores,
    // then the token given.
    std::string sender = dbus_bus_get_unique_name(bus.get());
    // A unique name of :1.42 becomes 1_42, so with process 1234 the path ends in
    // request/1_42/morvelle1234.
    sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    // Becomes an element of an object path, where only letters, digits and underscores are
    // allowed.
    const std::string token = "morvelle" + std::to_string(getpid());
    std::string request_path = kRequestPathPrefix + sender + "/" + token;
    auto listen_on = [&](const std::string& path) {
        const std::string rule = std::string("type='signal',interface='") + kRequestInterface +
                                 "',member='Response',path='" + path + "'";
        // Passing an error makes libdbus wait for the bus's answer, so the match is in force
        // before the screenshot is asked for.
        dbus_bus_add_match(bus.get(), rule.c_str(), &error.error);
        return !dbus_error_is_set(&error.error);
    };
    if (!listen_on(request_path))
        return refused("the D-Bus session bus does not answer");

    Message call = screenshot_call(token);
    if (!call)
        return refused("no memory for the screenshot portal's call");
    // This waits only for the request object's path, not for the picture, and uses up part of the
    // time left for the signal.
    Message reply(dbus_connection_send_with_reply_and_block(bus.get(), call.get(), remaining_ms(),
                                                            &error.error));
    if (!reply) {
        if (error.is(DBUS_ERROR_NO_REPLY) || error.is(DBUS_ERROR_TIMEOUT))
            return refused("the screenshot portal did not answer in time");
        // These errors all mean that nobody offers the interface, which is told apart from a
        // portal that is there and says no.
        if (error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_UNKNOWN_METHOD) ||
            error.is(DBUS_ERROR_UNKNOWN_INTERFACE) || error.is(DBUS_ERROR_UNKNOWN_OBJECT) ||
            error.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
            return refused("no screenshot portal answers");
        return refused(std::string("the screenshot portal refused: ") +
                       (error.error.message ? error.error.message : "an error"));
    }
    // `handle` points into `reply`, which therefore has to outlive its use below.
    const char* handle = nullptr;
    if (!dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_OBJECT_PATH, &handle,
                               DBUS_TYPE_INVALID))
        return refused("the screenshot portal answered with something else");
    // Portals older than the token rule name a request path of their own.
    if (request_path != handle) {
        request_path = handle;
        if (!listen_on(request_path))
            return refused("the D-Bus session bus does not answer");
    }

    for (;;) {
        // The queue is emptied before the socket is waited on: the Response may already have been
        // queued while the call above blocked for its reply. A popped message belongs to the
        // caller, hence the wrapper.
        while (DBusMessage* incoming = dbus_connection_pop_message(bus.get())) {
            Message message(incoming);
            const char* path = dbus_message_get_path(incoming);
            uint32_t response = 0;
            std::string uri;
            // Other messages arrive here too, such as the bus's own NameAcquired signal, and are
            // dropped.
            if (!dbus_message_is_signal(incoming, kRequestInterface, "Response") || !path ||
                request_path != path || !read_response(incoming, response, uri))
                continue;
            // Zero is the portal's code for success.
            if (response != 0)
                return refused("the screenshot portal refused without asking the user");
            const std::string file = path_of_file_uri(uri);
            if (file.empty())
                return refused("the screenshot portal named no local file");
            PortalScreenshot shot;
            try {
                shot.picture = load_desktop_picture(file, width, height);
            } catch (const std::exception& failure) {
                shot.why_not = std::string("the screenshot portal's picture: ") + failure.what();
            }
            // Outside the try block, so that a picture that failed to load is removed as well.
            unlink(file.c_str());
            return shot;
        }
        const int left = remaining_ms();
        if (left <= 0)
            return refused("the screenshot portal did not answer in time");
        // Reads into the queue without dispatching, so the messages stay there for the pop above.
        // It may return for an unrelated message, which is why the time left is worked out anew on
        // each round.
        if (!dbus_connection_read_write(bus.get(), left))
            return refused("the D-Bus session bus went away");
    }
}

}  // namespace win16::detail
