/*
 * Each function issues a single byte-wide port instruction, volatile so that it isn't dropped.
 */
#include "platform/dos/port_io.h"

uint8_t PortIn8(uint16_t port) {
  uint8_t value;
  __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut8(uint16_t port, uint8_t value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
