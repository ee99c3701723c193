// Byte-wide access to the PC's I/O ports (the speaker's timer channel and
// gate). The DOS executable links port_io.cpp; tests link their own.
#ifndef ZERKON_PLATFORM_DOS_PORT_IO_H_
#define ZERKON_PLATFORM_DOS_PORT_IO_H_

#include <stdint.h>

// The byte read from Port.
uint8_t PortIn8(uint16_t port);
// Writes Value to Port.
void PortOut8(uint16_t port, uint8_t value);

#endif  // ZERKON_PLATFORM_DOS_PORT_IO_H_
