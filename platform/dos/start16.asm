; The real-mode start of the DOS program: the MZ header, the checks that
; decide whether protected mode can be entered, the memory layout, the entry
; into 32-bit protected mode through a DPMI host (or, with none, through the
; runtime's own host in host.asm, which offers the same services), the
; descriptors of the flat program space and the jump into start32.asm.
;
; One address space holds everything: offset 0 is the first byte after the
; MZ header (the load segment), so the 16-bit code, the host and the 32-bit
; program share offsets; the flat descriptors have that base and a 4 GiB
; limit, and linear address L below 1 MiB is offset L - base (mod 2^32).

bits 16

STARTUP_STACK_SIZE equ 1024
EXIT_NO_PROTECTED_MODE equ 3
EXIT_NO_MEMORY equ 8

extern __mz_last_page, __mz_pages, __mz_minalloc, __rmstart_ss
extern __heap_start, __mem_min_end, __heap_max_end
extern __start32, host_entry
extern client_exc_0, client_exc_1, client_exc_3, client_exc_4, client_exc_5
extern client_exc_6, client_exc_7, client_exc_8, client_exc_10, client_exc_11
extern client_exc_12, client_exc_13, client_exc_14, client_exc_16

global __start16, dos_psp_segment, dos_load_segment, dos_heap_end
global dos_flat_code_sel, dos_flat_data_sel, dos_break_flag, dos_saved_vectors
global dos_hooked_vectors, dos_host_kind

section .mzhdr progbits alloc noexec nowrite align=1
  db 'MZ'
  dw __mz_last_page          ; bytes in the last 512-byte page
  dw __mz_pages              ; 512-byte pages of the file
  dw 0                       ; no relocations
  dw 2                       ; header size in paragraphs
  dw __mz_minalloc           ; paragraphs needed beyond the load module
  dw 0FFFFh                  ; as much as DOS has; shrunk at start
  dw __rmstart_ss            ; start-up stack, relative to the load segment
  dw STARTUP_STACK_SIZE
  dw 0                       ; checksum
  dw __start16
  dw 0                       ; code segment relative to the load segment
  dw 1Ch                     ; relocation table offset
  dw 0                       ; overlay number
  dd 0                       ; pads the header to 32 bytes

section .stub progbits alloc exec write align=16

__start16:
  ; CS = load segment, DS = ES = PSP, SS:SP = start-up stack.
  mov ax, cs
  mov ds, ax
  mov [dos_load_segment], ax
  mov [dos_psp_segment], es
  cld

  ; An 8086 keeps flag bits 12-15 set, an 80286 in real mode keeps them clear.
  pushf
  pushf
  pop ax
  and ax, 0FFFh
  push ax
  popf
  pushf
  pop ax
  and ax, 0F000h
  cmp ax, 0F000h
  je .not386
  mov ax, 7000h
  push ax
  popf
  pushf
  pop ax
  test ax, 7000h
  jz .not386
  popf                        ; the flags as DOS gave them (NT clear)

  movzx esp, sp

  ; A DPMI host that runs 32-bit programs?
  mov ax, 1687h
  int 2Fh
  test ax, ax
  jnz .no_host
  test bl, 1
  jz .no_host
  mov [dpmi_entry], di
  mov [dpmi_entry + 2], es
  mov [priv_paras], si
  mov byte [dos_host_kind], 1
  jmp .memory
.no_host:
  ; Without a host, protected mode can only be entered from real mode.
  smsw ax
  test al, 1
  jnz .v86
  mov word [dpmi_entry], host_entry
  mov [dpmi_entry + 2], cs
  mov word [priv_paras], 0
  mov byte [dos_host_kind], 0

.memory:
  ; avail = end of the memory block DOS gave, as an offset from the load segment.
  mov es, [dos_psp_segment]
  movzx eax, word [es:2]
  movzx ebx, word [dos_load_segment]
  sub eax, ebx
  shl eax, 4
  movzx ecx, word [priv_paras]
  shl ecx, 4
  sub eax, ecx                ; the host's private data goes at the very top
  jb .no_memory
  cmp eax, __mem_min_end
  jb .no_memory
  cmp eax, __heap_max_end
  jbe .heap_end_ok
  mov eax, __heap_max_end
.heap_end_ok:
  and eax, 0FFFFFFF0h
  mov [dos_heap_end], eax
  ; Keep the program, its heap and the private data; give the rest back.
  add eax, ecx
  shr eax, 4
  add ax, 10h                 ; the PSP
  mov bx, ax
  mov ah, 4Ah
  int 21h                     ; ES = PSP
  mov eax, [dos_heap_end]
  shr eax, 4
  add ax, [dos_load_segment]
  mov es, ax                  ; private data segment (unused by the own host)

  ; Enter protected mode as a 32-bit client.
  cli
  mov ax, 1
  call far [dpmi_entry]
  jc .entry_failed
  jmp pm16_client

.not386:
  popf
  mov dx, msg_not386
  jmp rm_fail
.v86:
  mov dx, msg_v86
  jmp rm_fail
.entry_failed:
  sti
  mov dx, msg_entry
  jmp rm_fail
.no_memory:
  mov dx, msg_memory
  mov ah, 9
  int 21h
  mov ax, 4C00h + EXIT_NO_MEMORY
  int 21h

rm_fail:                      ; DX = message; ends with the start-up exit code
  mov ah, 9
  int 21h
  mov ax, 4C00h + EXIT_NO_PROTECTED_MODE
  int 21h

; ---- 16-bit protected mode: CS, DS, SS are selectors for the real-mode
; segments, ES the PSP's. Interrupts stay off until the 32-bit start.
pm16_client:
  cli
  ; Two descriptors: the flat code and data of the program space.
  xor ax, ax
  mov cx, 2
  int 31h
  jc .fail_desc
  mov [dos_flat_code_sel], ax
  mov bx, ax
  mov ax, 3
  int 31h
  add ax, bx
  mov [dos_flat_data_sel], ax

  mov ax, cs
  and ax, 3
  shl ax, 5
  mov [dpl_bits], al

  mov bx, [dos_flat_code_sel]
  mov cl, 9Ah                 ; present, code, readable
  call set_flat_descriptor
  jc .fail_desc
  mov bx, [dos_flat_data_sel]
  mov cl, 92h                 ; present, data, writable
  call set_flat_descriptor
  jc .fail_desc

  ; Processor exceptions end the program with a run-time error.
  mov si, exception_list
.next_exception:
  mov bl, [si]
  cmp bl, 0FFh
  je .exceptions_done
  mov edx, [si + 1]
  mov cx, [dos_flat_code_sel]
  mov ax, 0203h
  int 31h
  jc .fail_desc
  add si, 5
  jmp .next_exception
.exceptions_done:

  ; Ctrl-Break, Ctrl-C and critical errors go to the runtime's own handlers.
  xor si, si
.next_vector:
  mov bl, [dos_hooked_vectors + si]
  mov ax, 0200h
  int 31h                     ; CX:DX = the vector as it was
  mov di, si
  shl di, 2
  mov [dos_saved_vectors + di], dx
  mov [dos_saved_vectors + di + 2], cx
  mov di, si
  shl di, 1
  mov dx, [rm_handlers + di]
  mov cx, [dos_load_segment]
  mov bl, [dos_hooked_vectors + si]
  mov ax, 0201h
  int 31h
  inc si
  cmp si, 3
  jb .next_vector

  mov ax, [dos_flat_code_sel]
  mov [start32_ptr + 4], ax
  jmp dword far [start32_ptr]

.fail_desc:
  ; The message goes out through the real-mode DOS, then the program ends.
  mov word [fail_regs + 28], 0900h      ; eax: AH = 9
  mov word [fail_regs + 32], 0202h      ; flags
  mov word [fail_regs + 20], msg_flat   ; edx
  mov ax, [dos_load_segment]
  mov [fail_regs + 36], ax              ; ds
  mov [fail_regs + 34], ax              ; es
  mov ax, ds
  mov es, ax
  xor edi, edi
  mov di, fail_regs
  mov bx, 21h
  xor cx, cx
  mov ax, 0300h
  int 31h
  mov ax, 4C00h + EXIT_NO_PROTECTED_MODE
  int 21h

; BX = selector, CL = access byte without the privilege bits: a 32-bit
; descriptor with the load segment's base and a 4 GiB limit. CF on failure.
set_flat_descriptor:
  or cl, [dpl_bits]
  mov ch, 0C0h                ; 4 KiB granularity, 32-bit
  mov ax, 0009h
  int 31h
  jc .done
  mov cx, 0FFFFh
  mov dx, 0FFFFh
  mov ax, 0008h
  int 31h
  jc .done
  movzx edx, word [dos_load_segment]
  shl edx, 4
  mov ecx, edx
  shr ecx, 16
  mov ax, 0007h
  int 31h
.done:
  ret

; ---- Real-mode handlers, hooked while the program runs.
rm_int1b:                     ; Ctrl-Break from the keyboard BIOS
rm_int23:                     ; Ctrl-C noticed by DOS
  mov byte [cs:dos_break_flag], 1
  iret
rm_int24:                     ; critical error: the call fails, no prompt
  mov al, 3
  iret

align 4
dos_heap_end: dd 0
start32_ptr: dd __start32
  dw 0
dpmi_entry: dd 0
dos_saved_vectors: times 3 dd 0
rm_handlers: dw rm_int1b, rm_int23, rm_int24
dos_hooked_vectors: db 1Bh, 23h, 24h
align 2
dos_psp_segment: dw 0
dos_load_segment: dw 0
dos_flat_code_sel: dw 0
dos_flat_data_sel: dw 0
priv_paras: dw 0
dos_break_flag: db 0
dos_host_kind: db 0           ; 1 = a DPMI host, 0 = the runtime's own
dpl_bits: db 0

exception_list:
  db 0
  dd client_exc_0
  db 1
  dd client_exc_1
  db 3
  dd client_exc_3
  db 4
  dd client_exc_4
  db 5
  dd client_exc_5
  db 6
  dd client_exc_6
  db 7
  dd client_exc_7
  db 8
  dd client_exc_8
  db 10
  dd client_exc_10
  db 11
  dd client_exc_11
  db 12
  dd client_exc_12
  db 13
  dd client_exc_13
  db 14
  dd client_exc_14
  db 16
  dd client_exc_16
  db 0FFh

align 4
fail_regs: times 50 db 0

msg_not386: db 'This program needs an 80386 or later processor.', 13, 10, '$'
msg_v86: db 'Protected mode is not available: the processor runs in V86 mode (memory manager) and no DPMI host is loaded.', 13, 10, '$'
msg_entry: db 'The DPMI host refused to run the program in 32-bit protected mode.', 13, 10, '$'
msg_flat: db 'The DPMI host refused the flat 4 GiB program segments.', 13, 10, '$'
msg_memory: db 'Not enough memory to start the program.', 13, 10, '$'

section .lowstack nobits alloc write align=16
global rmstart_stack
rmstart_stack: resb STARTUP_STACK_SIZE
