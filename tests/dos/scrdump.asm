; SCRDUMP.COM NAME: writes the 80x25 text screen (B800:0000, 4000 bytes of
; character and attribute pairs) to the file NAME. Exit code 0, or 1 when the
; file cannot be written.
org 100h
  mov si, 81h
.skip:
  lodsb
  cmp al, ' '
  je .skip
  lea dx, [si - 1]            ; start of the name
.name:
  cmp al, ' '
  jbe .end_name
  lodsb
  jmp .name
.end_name:
  mov byte [si - 1], 0
  mov ah, 3Ch                 ; create
  xor cx, cx
  int 21h
  jc .fail
  mov bx, ax
  push ds
  mov ax, 0B800h
  mov ds, ax
  xor dx, dx
  mov cx, 4000
  mov ah, 40h                 ; write
  int 21h
  pop ds
  jc .fail
  mov ah, 3Eh                 ; close
  int 21h
  mov ax, 4C00h
  int 21h
.fail:
  mov ax, 4C01h
  int 21h
