// Password protection: the stored form of the saver password and the matching rule, the unlock
// prompt with its incorrect-password notice, and the Change Password dialog.
#pragma once

#include <win16.h>

// Every field in which a password is typed takes at most this many characters, and every
// reader of a typed or stored password has room for them and the terminating zero.
constexpr int kPasswordMaxLength = 20;
constexpr int kPasswordBufferSize = kPasswordMaxLength + 1;

// The character that the scrambling mixes into the first character of each pass. The writer and
// both checkers use this one value; changing it would leave every stored password unmatched.
constexpr BYTE kPasswordEndKey = 'M';

// --- Encoding --------------------------------------------------------------------------------

// One XOR step on ch with the low byte of operand; refused, leaving ch as it was, when the
// result would fall outside the allowed set. 1 when applied, 0 when refused.
WORD MaskChar(BYTE* ch, UINT operand);
// Two passes of MaskChar steps over the text in place; the length never changes.
void ScramblePassword(LPSTR text);
// Upper case, then scrambled: the form in which a password is stored and compared.
void EncodePassword(LPSTR text);
// The matching rule: the encoded typed text against the stored value, letter case ignored.
BOOL PasswordMatches(LPCSTR encodedTyped, LPCSTR stored);
// Writes an encoded password to control.ini so that it reads back exactly as it is; TRUE when
// it was written.
BOOL StorePassword(LPCSTR encoded);

// --- The unlock prompt -----------------------------------------------------------------------

// Nonzero when the saver may close: protection is off, or the user typed the right password.
WORD VerifySaverPassword(HWND window);
BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 1 while the prompt has its notice up.
extern int16_t noticeShowing;
// Cleared when a notice starts, set when it receives its first command.
extern int16_t noticeDismissed;

// --- The Change Password dialog --------------------------------------------------------------

// Dialog 2000. The configuration dialog runs it with
// DialogBox(instance, MAKEINTRESOURCE(2000), owner, MakeProcInstance(DLGCHANGEPASSWORD, ...)).
BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The stored password as read when the dialog started; empty in set mode.
extern char storedPassword[kPasswordBufferSize];
// The result of the last request to start help; nonzero while help may be showing.
extern BOOL helpStarted;
