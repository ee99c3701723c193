; The 32-bit start of the DOS program and its processor-exception handlers,
; the same with a DPMI host and with the runtime's own host: flat segments,
; the stack, zeroed static data, the heap, the static constructors, then
; zerkon_dos_main; its return ends the program with exit code 0.

bits 32

extern dos_flat_data_sel
extern __bss_start, __bss_end, __stack_top
extern __init_array_start, __init_array_end
extern DosRuntimeInit, zerkon_dos_main, DosProcessorFault
extern _Z7DosExith             ; DosExit(uint8_t)

global __start32
global client_exc_0, client_exc_1, client_exc_3, client_exc_4, client_exc_5
global client_exc_6, client_exc_7, client_exc_8, client_exc_10, client_exc_11
global client_exc_12, client_exc_13, client_exc_14, client_exc_16

section .text

__start32:
  mov ax, [cs:dos_flat_data_sel]
  mov ds, ax
  mov es, ax
  mov fs, ax
  mov gs, ax
  mov ss, ax
  mov esp, __stack_top
  cld
  mov edi, __bss_start
  mov ecx, __bss_end
  sub ecx, edi
  shr ecx, 2
  xor eax, eax
  rep stosd
  fninit
  push dword 0202h            ; interrupts on, every other flag clear
  popfd
  call DosRuntimeInit
  mov ebx, __init_array_start
.constructors:
  cmp ebx, __init_array_end
  jae .main
  call [ebx]
  add ebx, 4
  jmp .constructors
.main:
  call zerkon_dos_main
  push dword 0
  call _Z7DosExith

; DPMI exception handlers: [ret EIP] [ret CS] [error] [EIP] [CS] [EFLAGS]
; [ESP] [SS]. Each notes its exception and the faulting address and has the
; host go on at fault_exit.
%macro EXCEPTION 1
client_exc_%1:
  push ds
  push eax
  mov eax, %1
  jmp exception_common
%endmacro
EXCEPTION 0
EXCEPTION 1
EXCEPTION 3
EXCEPTION 4
EXCEPTION 5
EXCEPTION 6
EXCEPTION 7
EXCEPTION 8
EXCEPTION 10
EXCEPTION 11
EXCEPTION 12
EXCEPTION 13
EXCEPTION 14
EXCEPTION 16

exception_common:             ; [eax] [ds] [ret EIP] [ret CS] [error] [EIP] ...
  mov ds, [cs:dos_flat_data_sel]
  mov [fault_number], eax
  mov eax, [esp + 20]
  mov [fault_address], eax
  mov dword [esp + 20], fault_exit
  pop eax
  pop ds
  retf

; Runs on a fresh stack: whatever the fault left behind is not used again.
fault_exit:
  mov ax, [cs:dos_flat_data_sel]
  mov ds, ax
  mov es, ax
  mov fs, ax
  mov gs, ax
  mov ss, ax
  mov esp, __stack_top
  cld
  sti
  push dword [fault_address]
  push dword [fault_number]
  call DosProcessorFault

section .bss
fault_number: resd 1
fault_address: resd 1
