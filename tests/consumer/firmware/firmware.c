/* Sends the embedded file out of the serial port, byte by byte. */
#include <avr/io.h>

#include "data_bin.h"

_Static_assert(DATA_BIN_SIZE == FILE_SIZE, "the header's size is not the file's");
_Static_assert(sizeof data_bin == FILE_SIZE, "the array's size is not the file's");

int main(void) {
    UCSR0B = 1 << TXEN0;
    for (unsigned i = 0; i < sizeof data_bin; ++i) {
        while (!(UCSR0A & (1 << UDRE0)))
            ;
        UDR0 = data_bin[i];
    }
    for (;;)
        ;
}
