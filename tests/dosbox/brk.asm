; BRK.COM: runs C:\PETREL.COM with its own command tail and presses Ctrl-Break for
; it about a second later: its timer hook calls INT 1Bh as the BIOS keyboard handler
; does for the Ctrl-Break key. Ends with PETREL.COM's errorlevel.
        cpu     8086
        org     100h

%include "run_petrel.inc"

BREAK_TICKS     equ     18

start:
        START_HOOKED 1Ch, tick, old1c
        RUN_PETREL_AND_UNHOOK 1Ch, old1c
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

countdown       dw      BREAK_TICKS
        PETREL_RUN_DATA old1c
