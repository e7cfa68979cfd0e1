; SCR.COM: writes the text screen as it stands to C:\SCREEN.BIN, so that a test can
; read what DOS left on the board's screen: the 80 x 25 cells of page 0 at B800:0000
; (character, attribute), then the cursor's column and row from the BIOS data area.
        cpu     8086
        org     100h

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        jc      failed
        mov     bx, ax
        mov     ax, 0B800h
        xor     dx, dx
        mov     cx, 4000
        call    write
        mov     ax, 40h
        mov     dx, 50h
        mov     cx, 2
        call    write
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed:
        mov     ax, 4C01h
        int     21h

; Writes CX bytes at AX:DX to handle BX.
write:
        push    ds
        mov     ds, ax
        mov     ah, 40h
        int     21h
        pop     ds
        ret

name    db      "C:\SCREEN.BIN", 0
