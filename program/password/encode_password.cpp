// The stored form of the saver password: upper case, then two passes of XOR steps that depend
// on the length, on each position and on the neighbour just written. It is the form that every
// saver of this kind keeps in the shared section; it hides the password from a glance at the
// file and nothing more. No stored value is ever decoded: a typed password is encoded and the
// two encoded texts are compared.
#include "password/password.h"
#include "settings/settings.h"

namespace {

// A step never makes one of these bytes: a control character or the space, "=", "[" or "]",
// which a profile file would read as part of its own syntax, and delete with the codes around
// it that have no character. 189 values are left.
BOOL IsRefused(BYTE value) {
    if (value <= 0x20)
        return TRUE;
    if (value == '=' || value == '[' || value == ']')
        return TRUE;
    if (value >= 0x7F && value <= 0x90)
        return TRUE;
    if (value >= 0x93 && value <= 0x9F)
        return TRUE;
    return FALSE;
}

BYTE LowByte(UINT value) {
    return static_cast<BYTE>(value & 0xFF);
}

// One pass from position `first` to position `last`, stepping by `step` (1 or -1).
void ScramblePass(LPSTR text, int16_t length, int16_t first, int16_t last, int16_t step) {
    for (int16_t i = first;; i = static_cast<int16_t>(i + step)) {
        BYTE c = static_cast<BYTE>(text[i]);
        MaskChar(&c, static_cast<UINT>(length));
        if (i == first) {
            MaskChar(&c, kPasswordEndKey);
        } else {
            MaskChar(&c, static_cast<UINT>(i));
            // The byte this pass has just written at the position it came from.
            MaskChar(&c, static_cast<BYTE>(text[i - step]));
        }
        text[i] = static_cast<char>(c);
        if (i == last)
            break;
    }
}

}  // namespace

WORD MaskChar(BYTE* ch, UINT operand) {
    const BYTE result = static_cast<BYTE>(*ch ^ LowByte(operand));
    if (IsRefused(result))
        return 0;
    *ch = result;
    return 1;
}

void ScramblePassword(LPSTR text) {
    const int16_t length = static_cast<int16_t>(lstrlen(text));
    if (length == 0)
        return;
    const int16_t lastIndex = static_cast<int16_t>(length - 1);
    ScramblePass(text, length, 0, lastIndex, 1);
    if (length >= 2)
        ScramblePass(text, length, lastIndex, 0, -1);
}

void EncodePassword(LPSTR text) {
    AnsiUpper(text);
    ScramblePassword(text);
}

BOOL PasswordMatches(LPCSTR encodedTyped, LPCSTR stored) {
    return lstrcmpi(stored, encodedTyped) == 0 ? TRUE : FALSE;
}

BOOL StorePassword(LPCSTR encoded) {
    // The profile reader takes the blanks off both ends of a value and one pair of matching
    // quotes around it. An encoded password may begin and end with the same quote character,
    // as both are in the allowed set, so such a value is written inside one more pair of
    // double quotes, which every reader of the format takes off again.
    const int length = lstrlen(encoded);
    BOOL wrap = FALSE;
    if (length > 0) {
        const char first = encoded[0];
        const char last = encoded[length - 1];
        if (first == ' ' || first == '\t' || last == ' ' || last == '\t')
            wrap = TRUE;
        if (length >= 2 && (first == '"' || first == '\'') && last == first)
            wrap = TRUE;
    }
    if (!wrap)
        return WritePrivateProfileString(sharedSection, passwordKey, encoded, iniFileName);
    static_assert(kPasswordMaxLength == 20, "the format below holds the longest password");
    char quoted[kPasswordBufferSize + 2];
    wsprintf(quoted, "\"%.20s\"", encoded);
    return WritePrivateProfileString(sharedSection, passwordKey, quoted, iniFileName);
}
