// The program that the platform's tests link in place of the saver: the platform's start-up
// needs a program's definition, and a platform test must not depend on the saver's. It has
// no resources, no switches and no timers, and its entry ends at once; a test that needs a
// window procedure, a template or a string defines it beside its cases and makes an instance
// of its own.
#include <win16.h>

namespace {

const RESOURCEMODULE kNoResources = {nullptr, 0, nullptr, 0, nullptr, 0};

WORD TestProgramMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return 0;
}

}  // namespace

const PROGRAMDEFINITION programDefinition = {
    TestProgramMain, &kNoResources, nullptr, 0, 640, 480, 0, 0,
};
