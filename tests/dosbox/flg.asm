; FLG.COM: runs C:\PETREL.COM with its own command tail, with the BIOS midnight flag
; (byte 0040:0070) set, and with INT 1Ah hooked to clear that flag on function 0 as a
; PC BIOS does (DOSBox's own leaves it). Ends with errorlevel 1 when the flag is still
; set after PETREL.COM ended, 0 when it was cleared; PETREL.COM's own errorlevel is
; not kept.
        cpu     8086
        org     100h

%include "run_petrel.inc"

start:
        START_HOOKED 1Ah, clock, old1a
        mov     ax, 40h
        mov     es, ax
        mov     byte [es:70h], 1
        push    cs
        pop     es
        RUN_PETREL_AND_UNHOOK 1Ah, old1a
        mov     ax, 40h
        mov     es, ax
        mov     al, [es:70h]
        mov     ah, 4Ch
        int     21h

clock:
        or      ah, ah
        jnz     .chain
        push    ds
        push    ax
        mov     ax, 40h
        mov     ds, ax
        mov     byte [70h], 0
        pop     ax
        pop     ds
.chain:
        jmp     far [cs:old1a]

        PETREL_RUN_DATA old1a
