// The system's icons and the handles of icons.
//
// Sections: the system's pictures; the handles.
#include "gdi/icons.h"

#include <vga_palette.h>

#include <cstdint>
#include <vector>

#include "gdi/draw_target.h"

using namespace win16::detail;

namespace {

// --- The system's pictures -------------------------------------------------------------------

// A program's window: a white client area under a navy caption, in a black frame.
constexpr ICONIMAGE kApplication = IconFromLetters(
    "................................"
    "................................"
    "................................"
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk."
    ".knnnnnnnnnnnnnnnnnnnnnnnnnnnnk."
    ".knssssnnnnnnnnnnnnnnnnnnnnnnnk."
    ".knssssnnnnnnnnnnnnnnnnnnnnnnnk."
    ".knssssnnnnnnnnnnnnnnnnnnnnnnnk."
    ".knnnnnnnnnnnnnnnnnnnnnnnnnnnnk."
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwgggggggggggwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwgggggggggggwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwgggggggggwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwttttttttttttwwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk."
    "................................"
    "................................"
    "................................");

// The stop sign: a red disc with a white cross.
constexpr ICONIMAGE kHand = IconFromLetters(
    "................................"
    "............kkkkkkkk............"
    ".........kkkrrrrrrrrkkk........."
    "........kkrrmmmmmmmmrrkk........"
    "......kkrrmmmrrrrrrmmmrrkk......"
    ".....kkrmmrrrrrrrrrrrrmmrkk....."
    "....kkrmmrrrrrrrrrrrrrrmmrkk...."
    "....krmmrrrrrrrrrrrrrrrrmmrk...."
    "...krmmrrrrrrrrrrrrrrrrrrmmrk..."
    "..kkrmrrwwwrrrrrrrrrrwwwrrmrkk.."
    "..krmrrrrwwwrrrrrrrrwwwrrrrmrk.."
    "..krmrrrrrwwwrrrrrrwwwrrrrrmrk.."
    ".krmmrrrrrrwwwrrrrwwwrrrrrrmmrk."
    ".krmrrrrrrrrwwwrrwwwrrrrrrrrmrk."
    ".krmrrrrrrrrrwwwwwwrrrrrrrrrmrk."
    ".krmrrrrrrrrrrwwwwrrrrrrrrrrmrk."
    ".krmrrrrrrrrrrwwwwrrrrrrrrrrmrk."
    ".krmrrrrrrrrrwwwwwwrrrrrrrrrmrk."
    ".krmrrrrrrrrwwwrrwwwrrrrrrrrmrk."
    ".krmmrrrrrrwwwrrrrwwwrrrrrrmmrk."
    "..krmrrrrrwwwrrrrrrwwwrrrrrmrk.."
    "..krmrrrrwwwrrrrrrrrwwwrrrrmrk.."
    "..kkrmrrwwwrrrrrrrrrrwwwrrmrkk.."
    "...krmmrrrrrrrrrrrrrrrrrrmmrk..."
    "....krmmrrrrrrrrrrrrrrrrmmrk...."
    "....kkrmmrrrrrrrrrrrrrrmmrkk...."
    ".....kkrmmrrrrrrrrrrrrmmrkk....."
    "......kkrrmmmrrrrrrmmmrrkk......"
    "........kkrrmmmmmmmmrrkk........"
    ".........kkkrrrrrrrrkkk........."
    "............kkkkkkkk............"
    "................................");

// A question: a blue question mark on a white disc.
constexpr ICONIMAGE kQuestion = IconFromLetters(
    "................................"
    "............kkkkkkkk............"
    ".........kkkwwwwwwwwkkk........."
    "........kkwwwwwwwwwwwwkk........"
    "......kkwwwwwwwwwwwwwwwwkk......"
    ".....kkwwwwwwwwwwwwwwwwwwkk....."
    "....kkwwwwwwbbbbbbwwwwwwwwkk...."
    "....kwwwwwwbbbbbbbbwwwwwwwwk...."
    "...kwwwwwwbbbwwwwbbbwwwwwwwwk..."
    "..kkwwwwwwbbbwwwwbbbwwwwwwwwkk.."
    "..kwwwwwwwwwwwwwbbbwwwwwwwwwwk.."
    "..kwwwwwwwwwwwwbbbwwwwwwwwwwwk.."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbwwwwwwwwwwwwwk."
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk.."
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk.."
    "..kkwwwwwwwwwwwwwwwwwwwwwwwwkk.."
    "...kwwwwwwwwwwwwwwwwwwwwwwwwk..."
    "....kwwwwwwwwwwwwwwwwwwwwwwk...."
    "....kkwwwwwwwwwwwwwwwwwwwwkk...."
    ".....kkwwwwwwwwwwwwwwwwwwkk....."
    "......kkwwwwwwwwwwwwwwwwkk......"
    "........kkwwwwwwwwwwwwkk........"
    ".........kkkwwwwwwwwkkk........."
    "............kkkkkkkk............"
    "................................");

// The warning: a black exclamation mark on a yellow triangle.
constexpr ICONIMAGE kExclamation = IconFromLetters(
    "................................"
    "................................"
    "...............kk..............."
    "...............kk..............."
    "..............kyyk.............."
    "..............kyyk.............."
    ".............kyyyyk............."
    ".............kyyyyk............."
    "............kyyyyyyk............"
    "............kyyyyyyk............"
    "...........kyykkkkyyk..........."
    "..........kyyykkkkyyyk.........."
    "..........kyyykkkkyyyk.........."
    ".........kyyyykkkkyyyyk........."
    ".........kyyyykkkkyyyyk........."
    "........kyyyyykkkkyyyyyk........"
    "........kyyyyykkkkyyyyyk........"
    ".......kyyyyyykkkkyyyyyyk......."
    ".......kyyyyyykkkkyyyyyyk......."
    "......kyyyyyyykkkkyyyyyyyk......"
    ".....kyyyyyyyykkkkyyyyyyyyk....."
    ".....kyyyyyyyyykkyyyyyyyyyk....."
    "....kyyyyyyyyyykkyyyyyyyyyyk...."
    "....kyyyyyyyyyyyyyyyyyyyyyyk...."
    "...kyyyyyyyyyykkkkyyyyyyyyyyk..."
    "...kyyyyyyyyyykkkkyyyyyyyyyyk..."
    "..kyyyyyyyyyyykkkkyyyyyyyyyyyk.."
    "..kyyyyyyyyyyyyyyyyyyyyyyyyyyk.."
    ".kyyyyyyyyyyyyyyyyyyyyyyyyyyyyk."
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
    "................................"
    "................................");

// Information: a blue letter i on a white disc.
constexpr ICONIMAGE kAsterisk = IconFromLetters(
    "................................"
    "............kkkkkkkk............"
    ".........kkkwwwwwwwwkkk........."
    "........kkwwwwwwwwwwwwkk........"
    "......kkwwwwwwwwwwwwwwwwkk......"
    ".....kkwwwwwwwwwwwwwwwwwwkk....."
    "....kkwwwwwwwwbbbbwwwwwwwwkk...."
    "....kwwwwwwwwwbbbbwwwwwwwwwk...."
    "...kwwwwwwwwwwbbbbwwwwwwwwwwk..."
    "..kkwwwwwwwwwwbbbbwwwwwwwwwwkk.."
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk.."
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk.."
    ".kwwwwwwwwwwbbbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwbbbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    ".kwwwwwwwwwwwwbbbbwwwwwwwwwwwwk."
    "..kwwwwwwwwwwwbbbbwwwwwwwwwwwk.."
    "..kwwwwwwwwwwwbbbbwwwwwwwwwwwk.."
    "..kkwwwwwwwwwwbbbbwwwwwwwwwwkk.."
    "...kwwwwwwwwwwbbbbwwwwwwwwwwk..."
    "....kwwwwwwwbbbbbbbbwwwwwwwk...."
    "....kkwwwwwwbbbbbbbbwwwwwwkk...."
    ".....kkwwwwwwwwwwwwwwwwwwkk....."
    "......kkwwwwwwwwwwwwwwwwkk......"
    "........kkwwwwwwwwwwwwkk........"
    ".........kkkwwwwwwwwkkk........."
    "............kkkkkkkk............"
    "................................");

// These entries last as long as the program, so the address of one can stand for the icon in the
// handle list.
constexpr ICONRESOURCE kSystemIcons[] = {
    {32512, kApplication.pixels, kApplication.mask},
    {32513, kHand.pixels, kHand.mask},
    {32514, kQuestion.pixels, kQuestion.mask},
    {32515, kExclamation.pixels, kExclamation.mask},
    {32516, kAsterisk.pixels, kAsterisk.mask},
};

// Returns a pointer into the table, never a copy, so that asking twice for one id leads handle_of
// to the same handle. An unknown id gives null, which handle_of turns into 0.
const ICONRESOURCE* system_icon(UINT id) {
    for (const ICONRESOURCE& icon : kSystemIcons)
        if (icon.id == id)
            return &icon;
    return nullptr;
}

// --- Handles ---------------------------------------------------------------------------------

// Icon handles are odd, so that none is ever a GDI object's or a window's.
constexpr HICON kFirstIcon = 0x7F01;
// The last handle is 0x7F01 + 2 * 127 = 0x7FFF, so with this limit every handle stays below
// 0x8000.
constexpr size_t kMaxIcons = 128;

// One list for the whole process, created at first use. A handle is a position in it, so entries
// must not be erased or reordered while handles are in use. The list does not own the icons: what
// the pointers name has to outlive the handles.
std::vector<const ICONRESOURCE*>& icon_handles() {
    static std::vector<const ICONRESOURCE*> handles;
    return handles;
}

// Gives an icon the handle that stands for its place in the list, adding it if it is new. The
// third icon sits at index 2 and gets 0x7F01 + 4 = 0x7F05.
HICON handle_of(const ICONRESOURCE* icon) {
    if (!icon)
        return 0;
    auto& handles = icon_handles();
    // Compares addresses, not ids: two modules may each have an icon with the same id, and those
    // need separate handles. Loading one icon again and again uses up a single place.
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == icon)
            return static_cast<HICON>(kFirstIcon + 2 * i);
    // A full list refuses new icons only; those already in it were found by the loop above.
    if (handles.size() >= kMaxIcons)
        return 0;
    handles.push_back(icon);
    // The new icon is the last entry, so its index is the size less one; the very first gets
    // 0x7F01 itself.
    return static_cast<HICON>(kFirstIcon + 2 * (handles.size() - 1));
}

}  // namespace

namespace win16::detail {

// Undoes handle_of: 0x7F05 less 0x7F01 is 4, and half of that is index 2. Null means that the
// handle was never given out.
const ICONRESOURCE* find_icon(HICON icon) {
    // The lower bound is tested first, so the difference is never negative; this also turns away
    // handle 0. An even number such as 0x7F04 leaves a remainder and is refused.
    if (icon < kFirstIcon || (icon - kFirstIcon) % 2)
        return nullptr;
    size_t index = (icon - kFirstIcon) / 2;
    const auto& handles = icon_handles();
    // An odd number past the last icon loaded, such as 0x7F05 when the list holds two, ends here.
    return index < handles.size() ? handles[index] : nullptr;
}

// Takes surface coordinates: the caller has already added the target's origin. The clips must not
// overlap, since a pixel that is XORed twice would return to its old value.
void draw_icon(const Target& target, const ICONRESOURCE& icon, int x, int y) {
    const Rect area{x, y, x + ICON_SIZE, y + ICON_SIZE};
    for (const Rect& clip : target.clips) {
        // Cutting to the surface as well as to the clip keeps the direct writes through the row
        // pointer inside the surface's memory.
        const Rect part = area.intersect(clip).intersect(target.surface->bounds());
        for (int py = part.top; py < part.bottom; ++py) {
            Pixel* row = target.surface->row(py);
            // Counted from the icon's own top, not from the clipped part's, so a cut icon shows
            // the right piece. With x = -5 the first column drawn is px = 0, which is column 5 of
            // the picture.
            const int iy = py - y;
            for (int px = part.left; px < part.right; ++px) {
                const int ix = px - x;
                // The mask has one bit for each pixel, the leftmost in a byte's highest bit. At 32
                // pixels a row, iy = 3 and ix = 10 read byte 3 * 4 + 1 = 13, shifted right by 7 -
                // 2 = 5.
                const bool through = (icon.mask[iy * (ICON_SIZE / 8) + ix / 8] >> (7 - ix % 8)) & 1;
                const Pixel colour = colour_pixel(icon.pixels[iy * ICON_SIZE + ix]);
                // Where the mask bit is set the colour is XORed with what is there: zero bits
                // leave the background as it was and set bits flip it. Where it is clear the
                // colour simply replaces the background.
                row[px] = through ? row[px] ^ colour : colour;
            }
        }
    }
    // Told once with the whole area, because note_change cuts it to each clip itself and ignores
    // targets that are not the screen.
    note_change(target, area);
}

// Looks for the icon by number, among the system's when the instance is 0 and otherwise in the
// given resources alone. Each failure gives 0: a text name, an unknown id, no resources or a full
// handle list.
HICON load_icon(HINSTANCE instance, const RESOURCEMODULE* resources, LPCSTR name) {
    // The pointer's value is itself the number, so the name is never read through.
    const uintptr_t number = reinterpret_cast<uintptr_t>(name);
    // Icons are named by number here; a name given as text is never found.
    if (number == 0 || number > 0xFFFF)
        return 0;
    const UINT id = static_cast<UINT>(number);
    if (instance == 0)
        return handle_of(system_icon(id));
    if (!resources)
        return 0;
    // With duplicate ids the first entry wins. The handle list keeps the address of the entry, so
    // the resource array must stay in place for as long as the handle is used.
    for (size_t i = 0; i < resources->iconCount; ++i)
        if (resources->icons[i].id == id)
            return handle_of(&resources->icons[i]);
    return 0;
}

}  // namespace win16::detail
