; BRK.COM: runs C:\PETREL.COM with its own command tail and presses Ctrl-Break for
; it about a second later: its timer hook calls INT 1Bh as the BIOS keyboard handler
; does for the Ctrl-Break key. Ends with PETREL.COM's errorlevel.
        cpu     8086
        org     100h

BREAK_TICKS     equ     18

start:
        mov     sp, stack_top
        mov     bx, (prog_end - $$ + 100h + 15) / 16
        mov     ah, 4Ah                 ; keep only this program's memory
        int     21h
        mov     ax, 351Ch
        int     21h
        mov     [old1c], bx
        mov     [old1c+2], es
        push    cs
        pop     es
        mov     ax, 251Ch
        mov     dx, tick
        int     21h
        mov     [tail_ptr+2], cs
        mov     [fcb1_ptr+2], cs
        mov     [fcb2_ptr+2], cs
        mov     ax, 4B00h
        mov     dx, program
        mov     bx, params
        int     21h
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cli
        mov     ss, ax
        mov     sp, stack_top
        sti
        push    ds
        lds     dx, [old1c]
        mov     ax, 251Ch
        int     21h
        pop     ds
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h

tick:
        dec     word [cs:countdown]
        jnz     .chain
        int     1Bh
.chain:
        jmp     far [cs:old1c]

program         db      "C:\PETREL.COM", 0
countdown       dw      BREAK_TICKS
params          dw      0
tail_ptr        dw      80h, 0
fcb1_ptr        dw      5Ch, 0
fcb2_ptr        dw      6Ch, 0
old1c           dd      0
                times 256 db 0
stack_top:
prog_end:
