// The program's icon (102): a monitor whose picture melts down its screen, drawn here as data in
// the era's 16 colours.
#include "resources/icons.h"

#include <vga_palette.h>

#include "resources/resource_ids.h"

namespace {

// One letter of the 16 colours a pixel, row by row from the top; '.' is where the screen shows
// through.
constexpr ICONIMAGE kSaverIcon = IconFromLetters(
    "................................"
    "................................"
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk."
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwsk."
    ".kwssssssssssssssssssssssssssgk."
    ".kwsskkkkkkkkkkkkkkkkkkkkkkssgk."
    ".kwsskttttttttttttttttttttkssgk."
    ".kwsskttnnnnnnnnnnnnnnnnttkssgk."
    ".kwsskttnwnnnnnnnnnnnnnnttkssgk."
    ".kwsskttwwwwwwwwwwwwwwwwttkssgk."
    ".kwsskttwyywwrrwwwwwwwwwttkssgk."
    ".kwsskttwyywwrrwwwccccwwttkssgk."
    ".kwsskttwwwwwwwwwwccccwwttkssgk."
    ".kwsskttwwwwwwwwwwwwwwwwttkssgk."
    ".kwsskttwwtwwwtwwwwtwwwwttkssgk."
    ".kwsskttwttwwttwwwwttwwtttkssgk."
    ".kwsskttwttwwttwwwtttwwtttkssgk."
    ".kwsskttwttwtttwwttttwttttkssgk."
    ".kwsskttttttttttwttttwttttkssgk."
    ".kwsskttttttttttwtttttttttkssgk."
    ".kwsskttttttttttttttttttttkssgk."
    ".kwsskkkkkkkkkkkkkkkkkkkkkkssgk."
    ".kwssssssssssssssssssssssrrssgk."
    ".kggggggggggggggggggggggggggggk."
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk."
    "............kssssssk............"
    "............kggggggk............"
    "........kkkkkkkkkkkkkkkk........"
    ".......kwssssssssssssssgk......."
    ".......kggggggggggggggggk......."
    "........kkkkkkkkkkkkkkkk........"
    "................................");

}  // namespace

const ICONRESOURCE saverIcons[kSaverIconCount] = {
    {IDI_SAVER_ICON, kSaverIcon.pixels, kSaverIcon.mask},
};
