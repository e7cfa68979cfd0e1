; FLG.COM: runs C:\PETREL.COM with its own command tail, with the BIOS midnight flag
; (byte 0040:0070) set, and with INT 1Ah hooked to clear that flag on function 0 as a
; PC BIOS does (DOSBox's own leaves it). Ends with errorlevel 1 when the flag is still
; set after PETREL.COM ended, 0 when it was cleared; PETREL.COM's own errorlevel is
; not kept.
        cpu     8086
        org     100h

start:
        mov     sp, stack_top
        mov     bx, (prog_end - $$ + 100h + 15) / 16
        mov     ah, 4Ah                 ; keep only this program's memory
        int     21h
        mov     ax, 351Ah
        int     21h
        mov     [old1a], bx
        mov     [old1a+2], es
        push    cs
        pop     es
        mov     ax, 251Ah
        mov     dx, clock
        int     21h
        mov     ax, 40h
        mov     es, ax
        mov     byte [es:70h], 1
        push    cs
        pop     es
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
        lds     dx, [old1a]
        mov     ax, 251Ah
        int     21h
        pop     ds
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

program         db      "C:\PETREL.COM", 0
params          dw      0
tail_ptr        dw      80h, 0
fcb1_ptr        dw      5Ch, 0
fcb2_ptr        dw      6Ch, 0
old1a           dd      0
                times 256 db 0
stack_top:
prog_end:
