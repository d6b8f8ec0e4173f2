#include "components/Rules.h"

namespace tabulix::rules {

bool FieldAcceptsTypedCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.';
}

ChordOutcome KeyWithChord(Chord chord, bool editingCommand, bool types) {
    if (editingCommand || !chord.alt || !types)
        return ChordOutcome::Command;
    return ChordOutcome::Refused;
}

}  // namespace tabulix::rules
