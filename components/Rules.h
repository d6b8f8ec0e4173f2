#pragma once
// What the component layer decides for every back end (Qt on Linux here; the Win32 one follows the same
// rules), in no toolkit's terms. Each back end maps its own events and objects onto these decisions.
//
// Keys in a numeric field (TSpinEdit):
// - A character typed alone, or with Shift or a level shift (AltGr: a level shift on X, a character
//   message with Ctrl+Alt on Win32), is typed text: FieldAcceptsTypedCharacter() decides, and a refused
//   one beeps. An input method's commit is typed text too, refused whole if any character is.
// - A key with Alt, Ctrl or Meta held is a command, never text (KeyWithChord()). The field still takes its
//   platform's editing commands (copy, cut, paste, undo, select all, word moves); Alt with a key that
//   would type and names no command is refused with a beep, as a menu key that names no title is.
// - Pasted text is not typed text: it goes in as it is (blanks and "$" included), read by the field's
//   reading rule.

namespace tabulix::rules {

// The characters typing may put into a numeric field: ASCII digits, the signs and the decimal separator.
// Not their full-width forms, which an input method commits and which would read as the minimum.
bool FieldAcceptsTypedCharacter(char32_t c);

struct Chord {
    bool control = false, alt = false, meta = false;
    bool Held() const { return control || alt || meta; }
};

enum class ChordOutcome {
    Command,  // the field's editing command runs, or nothing happens; no character either way
    Refused,  // beeps
};

// A key with a chord held in a numeric field: editingCommand tells whether the platform's field takes the
// key as one of its editing commands; types tells whether the key would type a character without the chord.
ChordOutcome KeyWithChord(Chord chord, bool editingCommand, bool types);

}  // namespace tabulix::rules
