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
//
// The keyboard focus is visible from the start: every window draws the focus mark of the control that has
// it as soon as it is shown, whichever way the focus came (a key, a click, the window's first focus), not
// only once a key has moved it. A focused push button shows a dotted rectangle inside its face in its text
// colour; a menu bar entered by keys (F10, Alt) draws its selected title highlighted, as an open one.
//
// Assistive technology: a numeric field is a spin button, named by the label that names it
// (TLabel::SetFocusControl) and related to that label both ways, with its value, minimum, maximum and step;
// its text stays readable and editable as a text field's (text put in that way is pasted, not typed); its
// arrow buttons are drawn parts of it, no objects of their own. Setting its value is a step to that value.
// Every other control keeps its caption as its name (a mnemonic's "&" left out).
//
// Fonts: a font description's family is asked for first, then FontFamilies()'s stand-ins; where none of
// them is installed, any installed font that covers FontLanguage() (the captions and messages are
// Japanese), so that the texts never show as missing-glyph boxes and a caption is drawn in one font.
//
// Further: how a numeric field's text reads, where top-level windows go, and how long a prompt's file name
// may be.

#include <string>
#include <vector>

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

// Reads a numeric field's text: leading blanks, then "+" or "-" and decimal digits, or "$" and hexadecimal
// digits, nothing after; returns fallback when that fails or the value leaves the signed 32-bit range.
int ReadSpinValue(const std::string& text, int fallback);

// Where a top-level window goes on first show, by its outer size (frame included), relative to the primary
// screen's corner: centred horizontally, its top at 1/verticalDivisor of the free height, never above or
// left of the corner.
struct ScreenPlace {
    int left = 0, top = 0;
};
ScreenPlace PlaceOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                          int verticalDivisor);
// The main form and the message and error boxes are centred; the open and save prompts have their top at
// one third of the free height.
constexpr int kFormDivisor = 2;
constexpr int kBoxDivisor = 2;
constexpr int kPromptDivisor = 3;

// The longest file name the open and save prompts' name field takes (the terminating NUL not counted).
constexpr int kMaxFileNameLength = 259;

// The families asked for a font description's family, in order: the family itself, then its stand-ins.
std::vector<std::string> FontFamilies(const std::string& family);
// The language the texts are in, which the last stand-in must cover (a BCP 47 tag, as fontconfig's).
const char* FontLanguage();

}  // namespace tabulix::rules
