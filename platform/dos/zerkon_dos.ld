/* The DOS program: MZ header, then one program space whose offset 0 is the
   load segment: the real-mode start-up and host (.stub), the 32-bit code and
   data, the zeroed data, the real-mode stacks and the host's IDT, the stack,
   then the heap up to the end of the program's DOS memory block. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(__start16)

STACK_SIZE = 0x20000;   /* 128 KiB */
HEAP_MIN = 0x10000;     /* the program does not start with less */
HEAP_MAX = 0x40000;     /* the rest of DOS memory is left to others */
HEADER_SIZE = 0x20;

SECTIONS
{
  .mzhdr 0xF0000000 : AT(0) { KEEP(*(.mzhdr)) }
  .stub 0 : AT(HEADER_SIZE) { KEEP(*(.stub)) }
  .text ALIGN(16) : AT(ADDR(.text) + HEADER_SIZE) {
    *(.text.unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text .text.*)
  }
  .rodata ALIGN(16) : AT(ADDR(.rodata) + HEADER_SIZE) { *(.rodata .rodata.*) }
  .init_array ALIGN(4) : AT(ADDR(.init_array) + HEADER_SIZE) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data ALIGN(16) : AT(ADDR(.data) + HEADER_SIZE) { *(.data .data.*) }
  __image_end = .;
  .bss ALIGN(16) (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .lowstack ALIGN(16) (NOLOAD) : { *(.lowstack) }
  .stack ALIGN(16) (NOLOAD) : {
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;
  }
  __heap_start = ALIGN(16);
  __mem_min_end = __heap_start + HEAP_MIN;
  __heap_max_end = __heap_start + HEAP_MAX;
  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment*) *(.fini_array*) *(.ctors*) *(.dtors*) }
}

__file_size = __image_end + HEADER_SIZE;
__mz_last_page = __file_size % 512;
__mz_pages = (__file_size + 511) / 512;
__mz_minalloc = (__mem_min_end - __image_end + 15) / 16;
__rmstart_ss = rmstart_stack / 16;

ASSERT(SIZEOF(.stub) < 0x10000, "the real-mode start-up must fit in 64 KiB")
ASSERT(__mem_min_end < 0x90000, "the program does not fit in conventional memory")
