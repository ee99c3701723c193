; The runtime's own DPMI host, used when DOS runs in real mode and no host is
; loaded (plain DOS, DOSBox). It offers the part of the DPMI services that the
; client in start16.asm, start32.asm and dpmi.cpp uses, so that the client
; runs the same code with either host:
;   host_entry         the mode-switch entry (as from INT 2Fh AX=1687h)
;   INT 31h 0000h      allocate descriptors      0003h  selector increment
;           0006h/0007h get/set segment base      0008h  set limit
;           0009h      set access rights          0001h  free (accepted)
;           0200h/0201h get/set real-mode vector  0202h/0203h exception handler
;           0300h      simulate a real-mode interrupt
; Every other interrupt is reflected to real mode with the registers, which
; keeps the hardware interrupts running (the DOS clock stays right) and ends
; the program through the real-mode DOS on INT 21h AH=4Ch. The master PIC
; stays at vectors 08h-0Fh; a vector there is a hardware interrupt when the
; PIC has the line in service, else a processor exception. Exceptions go to
; the handler set with 0203h, with the DPMI exception frame.
; The host runs at privilege 0 with the GDT below; it does not use paging,
; extended memory or the A20 line (all of the program is below 1 MiB).

CODE32 equ 08h
DATA32 equ 10h
CODE16 equ 18h
DATA16 equ 20h
PSP16 equ 28h
STACK16 equ 30h
POOL_FIRST equ 38h
POOL_COUNT equ 8
GDT_ENTRIES equ 7 + POOL_COUNT
HOST_RMSTACK_SIZE equ 4096

extern dos_load_segment, dos_psp_segment

global host_entry

section .stub

; ---- Real mode, called far by start16.asm with AX = 1.
bits 16
host_entry:
  cli
  pop word [cs:ret_ip]
  pop word [cs:ret_cs]
  push ds
  push es
  mov ax, cs
  mov ds, ax

  movzx eax, word [dos_load_segment]
  shl eax, 4
  mov bx, CODE32
  call set_base
  mov bx, DATA32
  call set_base
  mov bx, CODE16
  call set_base
  mov bx, DATA16
  call set_base
  add eax, gdt
  mov [gdtr + 2], eax
  movzx eax, word [dos_psp_segment]
  shl eax, 4
  mov bx, PSP16
  call set_base
  mov ax, ss
  movzx eax, ax
  shl eax, 4
  mov bx, STACK16
  call set_base

  ; The IDT: gate V points at the V-th five-byte call in host_vectors.
  movzx eax, word [dos_load_segment]
  shl eax, 4
  add eax, host_idt
  mov [pm_idtr + 2], eax
  mov eax, host_idt
  shr eax, 4
  add ax, [dos_load_segment]
  mov es, ax
  xor di, di
  mov ebx, host_vectors
  mov cx, 256
.gate:
  mov [es:di], bx             ; offset 0-15
  mov word [es:di + 2], CODE32
  mov word [es:di + 4], 8E00h ; present, 32-bit interrupt gate
  mov eax, ebx
  shr eax, 16
  mov [es:di + 6], ax         ; offset 16-31
  add ebx, 5
  add di, 8
  loop .gate

  mov ax, [dos_load_segment]
  mov [rm_call.jmp_seg], ax
  mov eax, host_rmstack
  shr eax, 4
  add ax, [dos_load_segment]
  mov [host_rmstack_seg], ax

  pop es
  pop ds
  o32 lgdt [cs:gdtr]
  o32 lidt [cs:pm_idtr]
  mov eax, cr0
  or al, 1
  mov cr0, eax
  jmp CODE16:.pm16
.pm16:
  mov ax, DATA16
  mov ds, ax
  mov ax, STACK16
  mov ss, ax
  mov ax, PSP16
  mov es, ax
  xor ax, ax
  mov fs, ax
  mov gs, ax
  push word CODE16
  push word [cs:ret_ip]
  clc
  retf

; EAX = base, BX = selector: writes the base into the GDT entry (DS = CS).
set_base:
  mov [gdt + bx + 2], ax
  ror eax, 16
  mov [gdt + bx + 4], al
  mov [gdt + bx + 7], ah
  ror eax, 16
  ret

; ---- 32-bit protected mode.
bits 32

; One five-byte call per vector; host_common finds the vector from where
; the call came from.
host_vectors:
%rep 256
  call host_common
%endrep

host_common:                  ; [ret] [error code] EIP CS EFLAGS
  push eax
  push edx
  push ecx
  mov eax, [esp + 12]
  sub eax, host_vectors + 5
  xor edx, edx
  mov ecx, 5
  div ecx
  pop ecx
  pop edx
  mov [esp + 4], eax          ; [eax] [vector] ...
  cmp eax, 31h
  je int31
  cmp eax, 8
  jb .low
  cmp eax, 0Fh
  ja reflect
  cmp eax, 9
  je reflect
  cmp eax, 0Fh
  je reflect
  ; 08h, 0Ah-0Eh: the PIC's in-service register tells a hardware interrupt
  ; from an exception with an error code.
  push ecx
  mov ecx, eax
  mov al, 0Bh
  out 20h, al
  in al, 20h
  mov ah, al
  mov al, 0Ah
  out 20h, al
  sub cl, 8
  shr ah, cl
  test ah, 1
  lea eax, [ecx + 8]
  pop ecx
  jz .exception_with_error
  jmp reflect
.low:
  cmp eax, 2                  ; NMI
  je reflect
  pop eax                     ; [vector] EIP CS EFLAGS
  push dword [esp]
  mov dword [esp + 4], 0      ; [vector] [0] EIP CS EFLAGS
  jmp exception
.exception_with_error:
  pop eax                     ; [vector] [error] EIP CS EFLAGS

; The DPMI exception frame below the processor's, then the handler.
exception:
  push ss
  push eax
  lea eax, [esp + 28]         ; ESP before the exception
  xchg eax, [esp]             ; [ESP] [SS] [vector] [error] EIP CS EFLAGS
  push dword [esp + 24]       ; EFLAGS
  push dword [esp + 24]       ; CS
  push dword [esp + 24]       ; EIP
  push dword [esp + 24]       ; error
  push dword CODE32
  push dword host_exception_return
  ; [ret EIP] [ret CS] [error] [EIP] [CS] [EFLAGS] [ESP] [SS] [vector] ...
  push ds
  push eax
  mov ax, DATA32
  mov ds, ax
  mov eax, [esp + 40]         ; vector
  and eax, 1Fh
  push dword [exception_handlers + eax * 8]
  pop dword [handler_jump]
  push dword [exception_handlers + eax * 8 + 4]
  pop dword [handler_jump + 4]
  pop eax
  pop ds
  jmp far [cs:handler_jump]

; The handler returned (far): [error] EIP CS EFLAGS ESP SS, possibly changed.
; The program goes on there; EAX and DS are not kept.
host_exception_return:
  add esp, 4
  mov ax, DATA32
  mov ds, ax
  pop dword [xr_eip]
  pop dword [xr_cs]
  pop dword [xr_eflags]
  pop dword [xr_esp]
  pop dword [xr_ss]
  mov ss, [xr_ss]
  mov esp, [xr_esp]
  push dword [xr_eflags]
  push dword [xr_cs]
  push dword [xr_eip]
  iretd

; An exception with no handler set ends the program with code 255.
host_default_exception:
  add esp, 8
  mov ax, DATA32
  mov ds, ax
  mov ss, ax
  mov esp, host_pm_stack_top
  mov eax, 4CFFh
  jmp terminate

; ---- Reflection to real mode: [eax] [vector] EIP CS EFLAGS, EAX = vector.
reflect:
  pop eax
  pushad                      ; [edi esi ebp esp ebx edx ecx eax] [vector] ...
  push ds
  push es
  mov ax, DATA32
  mov ds, ax
  mov eax, [esp + 8]
  mov [rmr + 0], eax          ; edi
  mov eax, [esp + 12]
  mov [rmr + 4], eax          ; esi
  mov eax, [esp + 16]
  mov [rmr + 8], eax          ; ebp
  mov eax, [esp + 24]
  mov [rmr + 16], eax         ; ebx
  mov eax, [esp + 28]
  mov [rmr + 20], eax         ; edx
  mov eax, [esp + 32]
  mov [rmr + 24], eax         ; ecx
  mov eax, [esp + 36]
  mov [rmr + 28], eax         ; eax
  mov eax, [esp + 52]
  mov [rmr + 32], ax          ; flags
  mov ax, [dos_load_segment]
  mov [rmr + 34], ax
  mov [rmr + 36], ax
  mov [rmr + 38], ax
  mov [rmr + 40], ax
  mov eax, [esp + 40]
  mov [rm_vector], al
  call rm_call
  mov eax, [rmr + 0]
  mov [esp + 8], eax
  mov eax, [rmr + 4]
  mov [esp + 12], eax
  mov eax, [rmr + 8]
  mov [esp + 16], eax
  mov eax, [rmr + 16]
  mov [esp + 24], eax
  mov eax, [rmr + 20]
  mov [esp + 28], eax
  mov eax, [rmr + 24]
  mov [esp + 32], eax
  mov eax, [rmr + 28]
  mov [esp + 36], eax
  ; A software interrupt returns its status flags; a hardware one leaves
  ; the interrupted flags alone.
  mov eax, [esp + 40]
  cmp eax, 8
  jb .soft
  cmp eax, 0Fh
  jbe .flags_done
  cmp eax, 70h
  jb .soft
  cmp eax, 77h
  jbe .flags_done
.soft:
  movzx eax, word [rmr + 32]
  and eax, 08D5h
  and dword [esp + 52], ~08D5h
  or [esp + 52], eax
.flags_done:
  pop es
  pop ds
  popad
  add esp, 4
  iretd

; ---- INT 31h: [eax] [vector] EIP CS EFLAGS.
int31:
  pop eax
  add esp, 4                  ; EIP CS EFLAGS
  push ds
  push eax
  mov ax, DATA32
  mov ds, ax
  pop eax                     ; [ds] EIP CS EFLAGS
  cmp ax, 0000h
  je .alloc
  cmp ax, 0001h
  je .ok
  cmp ax, 0003h
  je .increment
  cmp ax, 0006h
  je .get_base
  cmp ax, 0007h
  je .set_base
  cmp ax, 0008h
  je .set_limit
  cmp ax, 0009h
  je .set_rights
  cmp ax, 0200h
  je .get_rm_vector
  cmp ax, 0201h
  je .set_rm_vector
  cmp ax, 0202h
  je .get_exception
  cmp ax, 0203h
  je .set_exception
  cmp ax, 0300h
  je .simulate
.fail:
  mov ax, 8001h               ; unsupported function
.fail_code:
  or byte [esp + 12], 1
  pop ds
  iretd
.ok:
  and byte [esp + 12], 0FEh
  pop ds
  iretd

.alloc:                       ; CX descriptors in a row -> AX
  push ebx
  push ecx
  movzx ecx, cx
  mov ebx, [pool_next]
  lea eax, [ebx + ecx * 8]
  cmp eax, POOL_FIRST + POOL_COUNT * 8
  ja .alloc_fail
  mov [pool_next], eax
  mov eax, ebx
.alloc_clear:
  jecxz .alloc_done
  mov dword [gdt + ebx], 0
  mov dword [gdt + ebx + 4], 00009200h
  add ebx, 8
  dec ecx
  jmp .alloc_clear
.alloc_done:
  pop ecx
  pop ebx
  jmp .ok
.alloc_fail:
  pop ecx
  pop ebx
  mov ax, 8011h               ; descriptor unavailable
  jmp .fail_code

.increment:
  mov ax, 8
  jmp .ok

; BX -> EBX = offset of its GDT entry; CF when it is no pool selector.
.check_selector:
  movzx ebx, bx
  and ebx, ~7
  cmp ebx, POOL_FIRST
  jb .bad_selector
  cmp ebx, POOL_FIRST + POOL_COUNT * 8
  jae .bad_selector
  clc
  ret
.bad_selector:
  stc
  ret

.get_base:
  push ebx
  call .check_selector
  jc .selector_fail
  mov dx, [gdt + ebx + 2]
  mov cl, [gdt + ebx + 4]
  mov ch, [gdt + ebx + 7]
  pop ebx
  jmp .ok
.set_base:
  push ebx
  call .check_selector
  jc .selector_fail
  mov [gdt + ebx + 2], dx
  mov [gdt + ebx + 4], cl
  mov [gdt + ebx + 7], ch
  pop ebx
  jmp .ok
.set_limit:
  push ebx
  push eax
  call .check_selector
  jc .selector_fail_eax
  movzx eax, cx
  shl eax, 16
  mov ax, dx
  and byte [gdt + ebx + 6], 7Fh
  cmp eax, 0FFFFFh
  jbe .limit_bytes
  shr eax, 12
  or byte [gdt + ebx + 6], 80h
.limit_bytes:
  mov [gdt + ebx], ax
  shr eax, 16
  and al, 0Fh
  and byte [gdt + ebx + 6], 0F0h
  or [gdt + ebx + 6], al
  pop eax
  pop ebx
  jmp .ok
.set_rights:
  push ebx
  push eax
  call .check_selector
  jc .selector_fail_eax
  mov [gdt + ebx + 5], cl
  mov al, ch
  and al, 0D0h
  and byte [gdt + ebx + 6], 0Fh
  or [gdt + ebx + 6], al
  pop eax
  pop ebx
  jmp .ok
.selector_fail_eax:
  pop eax
.selector_fail:
  pop ebx
  mov ax, 8022h               ; invalid selector
  jmp .fail_code

.get_rm_vector:               ; BL -> CX:DX
  push ebx
  movzx ebx, bl
  call .ivt_entry
  mov dx, [ebx]
  mov cx, [ebx + 2]
  pop ebx
  jmp .ok
.set_rm_vector:               ; BL <- CX:DX
  push ebx
  movzx ebx, bl
  call .ivt_entry
  mov [ebx], dx
  mov [ebx + 2], cx
  pop ebx
  jmp .ok
; EBX = vector -> EBX = the flat offset of its IVT entry (linear V * 4).
.ivt_entry:
  push eax
  shl ebx, 2
  movzx eax, word [dos_load_segment]
  shl eax, 4
  sub ebx, eax
  pop eax
  ret

.get_exception:               ; BL -> CX:EDX
  push ebx
  movzx ebx, bl
  cmp ebx, 1Fh
  ja .exception_fail
  mov edx, [exception_handlers + ebx * 8]
  mov cx, [exception_handlers + ebx * 8 + 4]
  pop ebx
  jmp .ok
.set_exception:               ; BL <- CX:EDX
  push ebx
  movzx ebx, bl
  cmp ebx, 1Fh
  ja .exception_fail
  mov [exception_handlers + ebx * 8], edx
  mov [exception_handlers + ebx * 8 + 4], cx
  pop ebx
  jmp .ok
.exception_fail:
  pop ebx
  mov ax, 8021h               ; invalid value
  jmp .fail_code

.simulate:                    ; BL = vector, ES:EDI = register image
  push eax
  push ecx
  xor ecx, ecx
.copy_in:
  mov al, [es:edi + ecx]
  mov [rmr + ecx], al
  inc ecx
  cmp ecx, 50
  jb .copy_in
  mov [rm_vector], bl
  call rm_call
  xor ecx, ecx
.copy_out:
  mov al, [rmr + ecx]
  mov [es:edi + ecx], al
  inc ecx
  cmp ecx, 42                 ; up to gs; ip, cs, sp, ss stay
  jb .copy_out
  pop ecx
  pop eax
  jmp .ok

; ---- The real-mode call: DS = DATA32, interrupts off. Calls the real-mode
; interrupt [rm_vector] with the registers in rmr and stores them back; the
; caller's registers but EAX and DS are kept.
rm_call:
  pushad
  mov [sv_es], es
  mov [sv_fs], fs
  mov [sv_gs], gs
  mov [sv_ss], ss
  mov [sv_esp], esp
  jmp CODE16:.p16
bits 16
.p16:
  mov ax, DATA16
  mov ds, ax
  mov es, ax
  mov fs, ax
  mov gs, ax
  mov ss, ax
  o32 lidt [rm_idtr]
  mov eax, cr0
  and al, 0FEh
  mov cr0, eax
  db 0EAh                     ; jmp far load_segment:.rm
  dw .rm
.jmp_seg: dw 0
.rm:
  mov ss, [cs:host_rmstack_seg]
  mov sp, HOST_RMSTACK_SIZE
  xor ax, ax
  mov ds, ax
  movzx bx, byte [cs:rm_vector]
  shl bx, 2
  mov eax, [bx]
  mov [cs:rm_target], eax
  mov es, [cs:rmr + 34]
  mov fs, [cs:rmr + 38]
  mov gs, [cs:rmr + 40]
  mov edi, [cs:rmr + 0]
  mov esi, [cs:rmr + 4]
  mov ebp, [cs:rmr + 8]
  mov ebx, [cs:rmr + 16]
  mov edx, [cs:rmr + 20]
  mov ecx, [cs:rmr + 24]
  mov eax, [cs:rmr + 28]
  push word [cs:rmr + 32]     ; the flags the handler's IRET restores
  mov ds, [cs:rmr + 36]
  call far [cs:rm_target]
  cli
  mov [cs:rmr + 0], edi
  mov [cs:rmr + 4], esi
  mov [cs:rmr + 8], ebp
  mov [cs:rmr + 16], ebx
  mov [cs:rmr + 20], edx
  mov [cs:rmr + 24], ecx
  mov [cs:rmr + 28], eax
  pushf
  pop word [cs:rmr + 32]
  push word 0002h             ; no nested-task bit may reach the IRETD
  popf
  mov [cs:rmr + 34], es
  mov [cs:rmr + 36], ds
  mov [cs:rmr + 38], fs
  mov [cs:rmr + 40], gs
  o32 lgdt [cs:gdtr]
  o32 lidt [cs:pm_idtr]
  mov eax, cr0
  or al, 1
  mov cr0, eax
  jmp dword CODE32:.p32
bits 32
.p32:
  mov ax, DATA32
  mov ds, ax
  mov es, [sv_es]
  mov fs, [sv_fs]
  mov gs, [sv_gs]
  mov ss, [sv_ss]
  mov esp, [sv_esp]
  popad
  ret

; EAX = exit code in AL with AH = 4Ch: DOS ends the program from real mode.
terminate:
  mov [rmr + 28], eax
  mov word [rmr + 32], 0202h
  mov ax, [dos_load_segment]
  mov [rmr + 34], ax
  mov [rmr + 36], ax
  mov byte [rm_vector], 21h
  call rm_call
  jmp terminate

; ---- Data.
align 8
gdt:
  dq 0
  dw 0FFFFh, 0                ; CODE32
  db 0, 9Ah, 0CFh, 0
  dw 0FFFFh, 0                ; DATA32
  db 0, 92h, 0CFh, 0
  dw 0FFFFh, 0                ; CODE16
  db 0, 9Ah, 0, 0
  dw 0FFFFh, 0                ; DATA16
  db 0, 92h, 0, 0
  dw 00FFh, 0                 ; PSP16
  db 0, 92h, 0, 0
  dw 0FFFFh, 0                ; STACK16
  db 0, 92h, 0, 0
  times POOL_COUNT dq 0
gdt_end:

align 4
pool_next: dd POOL_FIRST
gdtr: dw gdt_end - gdt - 1
  dd 0
  dw 0
pm_idtr: dw 256 * 8 - 1
  dd 0
  dw 0
rm_idtr: dw 3FFh
  dd 0
  dw 0
handler_jump: dd 0, 0
exception_handlers:
%rep 32
  dd host_default_exception
  dd CODE32
%endrep
rm_target: dd 0
sv_esp: dd 0
xr_eip: dd 0
xr_cs: dd 0
xr_eflags: dd 0
xr_esp: dd 0
xr_ss: dd 0
sv_es: dw 0
sv_fs: dw 0
sv_gs: dw 0
sv_ss: dw 0
ret_ip: dw 0
ret_cs: dw 0
host_rmstack_seg: dw 0
rm_vector: db 0
align 4
rmr: times 52 db 0            ; the register image of the real-mode call

section .lowstack nobits alloc write align=16
alignb 16
host_rmstack: resb HOST_RMSTACK_SIZE
alignb 16
host_idt: resb 256 * 8
alignb 16
host_pm_stack: resb 512
host_pm_stack_top:
