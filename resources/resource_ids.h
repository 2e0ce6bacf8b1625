// Identifiers of the program's resources.
#pragma once

constexpr unsigned IDS_PWPROTECTED_KEY = 1000;
constexpr unsigned IDS_INI_FILE = 1001;
constexpr unsigned IDS_SHARED_SECTION = 1002;
constexpr unsigned IDS_PASSWORD_KEY = 1003;
constexpr unsigned IDS_MISMATCH = 1004;
constexpr unsigned IDS_CHANGE_PASSWORD_CAPTION = 1005;
constexpr unsigned IDS_OLD_PASSWORD_WRONG = 1006;
constexpr unsigned IDS_SAVER_SECTION = 1007;
constexpr unsigned IDS_NO_HELP_MEMORY = 1008;
constexpr unsigned IDS_HELP_FILE = 1009;
