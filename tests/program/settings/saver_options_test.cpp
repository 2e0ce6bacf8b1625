// The saver's options in control.ini and the string buffers.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/headless_run.h"

using morvelle::testing::HeadlessRun;

namespace {

// The program's state as the entry leaves it before a run mode: instance and section known.
void StartAsTheEntryDoes(HeadlessRun& run) {
    saverInstance = run.platform().modules().add_instance(*programDefinition.resources);
    LoadString(saverInstance, 1007, saverSection, kSaverSectionSize);
    LoadSaverStrings();
}

TEST(SaverOptionsTest, StringsLoadIntoTheirBuffers) {
    HeadlessRun run;
    StartAsTheEntryDoes(run);
    EXPECT_STREQ(pwProtectedKey, "PWProtected");
    EXPECT_STREQ(iniFileName, "control.ini");
    EXPECT_STREQ(sharedSection, "ScreenSaver");
    EXPECT_STREQ(passwordKey, "Password");
    EXPECT_STREQ(changePasswordCaption, "Change Password");
    EXPECT_STREQ(saverSection, "ScreenSaver.Morvelle");
    EXPECT_STREQ(helpFileName, "control.hlp");
    EXPECT_STREQ(mismatchText,
                 "The values for New Password and Retype New Password do not match.\n\nTry again.");
    EXPECT_STREQ(saverName, "Morvelle");
}

TEST(SaverOptionsTest, NoFileGivesTheDefaults) {
    HeadlessRun run;
    StartAsTheEntryDoes(run);
    PWProtected = 7, Reset = 7, Restart = 7;
    LoadSaverOptions();
    EXPECT_EQ(PWProtected, 0);
    EXPECT_EQ(Reset, 1);
    EXPECT_EQ(Restart, 1);
}

struct ReadCase {
    const char* file;
    int pw, reset, restart;
};

class ReadOptionsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadOptionsTest, OptionsReadAsSixteenBitNumbers) {
    const ReadCase& c = GetParam();
    HeadlessRun run;
    run.write_control_ini(c.file);
    StartAsTheEntryDoes(run);
    LoadSaverOptions();
    EXPECT_EQ(PWProtected, c.pw);
    EXPECT_EQ(Reset, c.reset);
    EXPECT_EQ(Restart, c.restart);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadOptionsTest,
    ::testing::Values(ReadCase{"[ScreenSaver.Morvelle]\nPWProtected=1\nReset=0\nRestart=15\n", 1, 0,
                               15},
                      ReadCase{"[screensaver.morvelle]\r\n  restart = 0 \r\nRESET=5\r\n", 0, 5, 0},
                      ReadCase{"[ScreenSaver.Morvelle]\nRestart=40000\n", 0, 1, -25536},
                      ReadCase{"[ScreenSaver.Morvelle]\nRestart=abc\nReset=\n", 0, 1, 0},
                      ReadCase{"[ScreenSaver]\nRestart=9\n", 0, 1, 1},  // another section
                      ReadCase{"\x01\x02\xff garbage\n[[[\n=\n", 0, 1, 1}));

TEST(SaverOptionsTest, StoredValuesAreUnsignedDecimalAndReadBack) {
    HeadlessRun run;
    StartAsTheEntryDoes(run);
    StoreSaverOption(saverSection, "Restart", 0);
    StoreSaverOption(saverSection, "Reset", 65535);
    StoreSaverOption(saverSection, pwProtectedKey, 15);
    std::string file = run.read_control_ini();
    EXPECT_NE(file.find("Restart=0"), std::string::npos) << file;
    EXPECT_NE(file.find("Reset=65535"), std::string::npos) << file;
    EXPECT_NE(file.find("PWProtected=15"), std::string::npos) << file;
    LoadSaverOptions();
    EXPECT_EQ(Restart, 0) << "a stored 0 is not the default 1";
    EXPECT_EQ(Reset, -1);
    EXPECT_EQ(PWProtected, 15);
}

TEST(SaverOptionsTest, StoringKeepsTheRestOfTheFile) {
    HeadlessRun run;
    run.write_control_ini(
        "; desktop settings\r\n[ScreenSaver]\r\nPassword=XYZ\r\n\r\n"
        "[ScreenSaver.Morvelle]\r\nRestart=4\r\n");
    StartAsTheEntryDoes(run);
    StoreSaverOption(saverSection, "Restart", 9);
    EXPECT_EQ(run.read_control_ini(),
              "; desktop settings\r\n[ScreenSaver]\r\nPassword=XYZ\r\n\r\n"
              "[ScreenSaver.Morvelle]\r\nRestart=9\r\n");
}

}  // namespace
