; KEYIN.COM: puts Enter into the BIOS keyboard buffer (INT 16h AH=05h), so
; that a program that waits for Enter can go on. Exit code 0, or 1 when the
; buffer is full.
org 100h
  mov ah, 05h
  mov cx, 1C0Dh               ; scan code 1Ch, CR
  int 16h
  mov al, 0
  adc al, 0
  mov ah, 4Ch
  int 21h
