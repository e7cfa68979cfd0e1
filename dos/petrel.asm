; PETREL.COM - starts petrel on the host for the board's caller.
;
; The board's door step runs PETREL.COM with the command line it would give petrel.
; PETREL.COM writes the call as a request file into the node's configuration
; directory (parameter 8), waits for petrel-bridge on the host to run petrel and
; answer, shows petrel's screen on standard output, keeps it up three seconds and
; ends with petrel's exit code as its errorlevel. bridge/PROTOCOL.md describes
; the files.
;
; Errorlevels of its own: 250 no answer within the wait (PETRELWAIT seconds in the
; DOS environment, 1 to 999, default 15), 252 an answer without a valid exit code,
; 253 the request could not be written,
; 255 Ctrl-Break while waiting.
;
; nasm -f bin -o PETREL.COM petrel.asm       (8086, real mode, DOS 2 or later)

        cpu     8086
        org     100h

DEFAULT_WAIT    equ     15
SHOW_TICKS      equ     55              ; three seconds at 18.2 ticks a second
ERR_NO_ANSWER   equ     250
ERR_BAD_ANSWER  equ     252             ; as the bridge's own "petrel not run"
ERR_NO_REQUEST  equ     253
ERR_BREAK       equ     255
HEADER_SIZE     equ     25              ; "PETREL 1",CRLF, 8 hex,CRLF, 3 digits,CRLF

; The end of a message that names the node's directory: the directory, the line's
; end, and the end of the run with errorlevel %1 once the screen has been shown.
%macro END_NAMING_NODE 1
        mov     dx, node_dir
        mov     cx, [node_end]
        sub     cx, dx
        call    print
        call    print_crlf
        mov     al, %1
        jmp     show_and_exit
%endmacro

start:
        cld
        mov     ax, 4400h               ; standard output: the console, or redirected?
        mov     bx, 1
        int     21h
        jc      output_known
        and     dl, 82h                 ; a device, and the console's output
        cmp     dl, 82h
        jne     output_known
        inc     byte [console]
output_known:
        ; ---- the configuration directory: parameter 8 of the command tail --------
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        mov     [tail_len], cx
        mov     bx, si
        add     bx, cx                  ; BX = end of the tail
        mov     dx, 8                   ; parameters to pass over until the eighth
next_param:
        call    skip_blanks
        cmp     si, bx
        jae     have_param              ; fewer than eight parameters: empty
        dec     dx
        jz      have_param
word_loop:
        cmp     si, bx
        jae     have_param
        lodsb
        cmp     al, ' '
        je      next_param
        cmp     al, 9
        je      next_param
        jmp     word_loop
have_param:
        mov     di, node_dir
        cmp     dx, 0
        jne     param_done              ; absent
copy_param:
        cmp     si, bx
        jae     param_done
        lodsb
        cmp     al, ' '
        je      param_done
        cmp     al, 9
        je      param_done
        cmp     al, 'a'
        jb      store_char
        cmp     al, 'z'
        ja      store_char
        sub     al, 'a' - 'A'
store_char:
        stosb
        jmp     copy_param
param_done:
        cmp     di, node_dir
        je      add_slash
        cmp     byte [di-1], '\'
        je      slash_done
add_slash:
        mov     al, '\'
        stosb
slash_done:
        mov     [node_end], di

        mov     di, req_path
        mov     si, name_req
        call    make_path
        mov     di, rqt_path
        mov     si, name_rqt
        call    make_path
        mov     di, ans_path
        mov     si, name_ans
        call    make_path

        ; ---- the wait, from PETRELWAIT ----------------------------------------
        call    read_wait
        mov     [wait_secs], ax
        mov     bx, 182
        mul     bx
        mov     bx, 10
        div     bx
        mov     [wait_ticks], ax

        ; ---- the request -------------------------------------------------------
        mov     di, request
        mov     si, magic
        mov     cx, MAGIC_LEN
        rep     movsb
        ; identity: the BIOS tick count, read from the BIOS data area (INT 1Ah
        ; function 0 would also clear the midnight flag that DOS needs to advance
        ; its date)
        push    es
        mov     ax, 40h
        mov     es, ax
        cli
        mov     dx, [es:6Ch]
        mov     cx, [es:6Eh]
        sti
        pop     es
        mov     ax, cx
        call    put_hex4
        mov     ax, dx
        call    put_hex4
        call    put_crlf
        mov     ax, [wait_secs]
        call    put_decimal
        call    put_crlf
        mov     ah, 19h                 ; current drive
        int     21h
        add     al, 'A'
        stosb
        mov     al, ':'
        stosb
        mov     al, '\'
        stosb
        mov     si, di
        mov     ah, 47h                 ; current directory of the current drive
        xor     dl, dl
        int     21h
        jc      dir_done
find_nul:
        lodsb
        or      al, al
        jnz     find_nul
        lea     di, [si-1]
dir_done:
        call    put_crlf
        mov     si, 81h
        mov     cx, [tail_len]
        rep     movsb
        call    put_crlf
        mov     [request_end], di

        ; ---- Ctrl-Break while waiting ------------------------------------------
        mov     ax, 351Bh
        int     21h
        mov     [old1b], bx
        mov     [old1b+2], es
        push    ds
        pop     es
        mov     ax, 251Bh
        mov     dx, on_break
        int     21h
        mov     ax, 2523h               ; DOS puts INT 23h back itself at the exit
        int     21h

        ; ---- hand the request over: written whole, then renamed ----------------
        mov     dx, ans_path            ; an answer of an earlier call
        call    delete
        mov     dx, req_path
        call    delete
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, rqt_path
        int     21h
        jc      no_request
        mov     bx, ax
        mov     ah, 40h
        mov     dx, request
        mov     cx, [request_end]
        sub     cx, dx
        int     21h
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      no_request_rqt
        mov     ah, 56h
        mov     dx, rqt_path
        mov     di, req_path
        int     21h
        jnc     wait_answer
no_request_rqt:
        mov     dx, rqt_path
        call    delete
no_request:
        mov     dx, msg_no_request
        mov     cx, MSG_NO_REQUEST_LEN
        call    print
        END_NAMING_NODE ERR_NO_REQUEST

        ; ---- wait for the answer, polling by name once a tick ------------------
wait_answer:
        mov     ax, 40h
        mov     es, ax
        mov     ax, [es:6Ch]
        mov     [last_tick], ax
poll:
        cmp     byte [break_flag], 0
        jne     broken
        call    try_answer              ; returns only when there is none yet
        mov     ax, [elapsed]
        cmp     ax, [wait_ticks]
        jae     timed_out
        sti
        hlt                             ; sleep until the next interrupt
        mov     ax, 40h
        mov     es, ax
        mov     ax, [es:6Ch]
        cmp     ax, [last_tick]
        je      poll
        mov     bx, ax
        sub     bx, [last_tick]
        jnc     count
        mov     bx, 1                   ; past midnight
count:
        mov     [last_tick], ax
        add     [elapsed], bx
        jmp     poll

timed_out:
        call    withdraw
        mov     dx, msg_timeout1
        mov     cx, MSG_TIMEOUT1_LEN
        call    print
        push    ds
        pop     es
        mov     di, request             ; the request text is no longer needed
        mov     ax, [wait_secs]
        call    put_decimal
        mov     dx, request
        mov     cx, di
        sub     cx, dx
        call    print
        mov     dx, msg_timeout2
        mov     cx, MSG_TIMEOUT2_LEN
        call    print
        END_NAMING_NODE ERR_NO_ANSWER

broken:
        call    withdraw
flush_keys:
        mov     ah, 1
        int     16h
        jz      keys_flushed
        mov     ah, 0
        int     16h
        jmp     flush_keys
keys_flushed:
        mov     dx, msg_break
        mov     cx, 4
        call    print
        mov     al, ERR_BREAK
        jmp     exit

; The answer, when the bridge has written it: shown, removed with the request, and
; the program ends with its exit code. Returns when there is no answer (yet).
try_answer:
        push    ds
        pop     es
        mov     ax, 3D00h
        mov     dx, ans_path
        int     21h
        jc      no_answer
        mov     [handle], ax
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, HEADER_SIZE
        mov     dx, buffer
        int     21h
        jc      not_ours
        cmp     ax, HEADER_SIZE
        jne     not_ours
        mov     si, buffer              ; magic and identity as in the request
        mov     di, request
        mov     cx, MAGIC_LEN + 10
        repe    cmpsb
        jne     not_ours
        ; The answer is for this call. Its exit code: three decimal digits from
        ; 000 to 255 and CR LF; anything else is no valid answer.
        xor     ax, ax
        mov     cx, 3
digit:
        mov     bl, [si]
        sub     bl, '0'
        cmp     bl, 9
        ja      bad_answer
        mov     bh, 10
        mul     bh                      ; AL is at most 99 here: AX at most 990
        add     al, bl
        adc     ah, 0
        inc     si
        loop    digit
        or      ah, ah
        jnz     bad_answer
        cmp     word [si], 0A0Dh
        jne     bad_answer
        mov     [exit_code], al
copy_screen:
        mov     ah, 3Fh
        mov     bx, [handle]
        mov     cx, BUFFER_SIZE
        mov     dx, buffer
        int     21h
        jc      screen_done
        or      ax, ax
        jz      screen_done
        mov     cx, ax
        call    print
        jmp     copy_screen
screen_done:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
        call    withdraw
        mov     al, [exit_code]
        jmp     show_and_exit
bad_answer:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
        call    withdraw
        mov     dx, msg_bad_answer
        mov     cx, MSG_BAD_ANSWER_LEN
        call    print
        mov     al, ERR_BAD_ANSWER
        jmp     show_and_exit
not_ours:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
no_answer:
        ret

; Keeps the screen up three seconds, then ends with errorlevel AL.
show_and_exit:
        mov     [exit_code], al
        mov     ax, 40h
        mov     es, ax
        mov     bx, [es:6Ch]
        mov     cx, SHOW_TICKS
show_wait:
        sti
        hlt
        mov     ax, [es:6Ch]
        cmp     ax, bx
        je      show_wait
        mov     bx, ax
        loop    show_wait
        mov     al, [exit_code]
exit:
        push    ax
        push    ds
        lds     dx, [old1b]
        mov     ax, 251Bh
        int     21h
        pop     ds
        pop     ax
        mov     ah, 4Ch
        int     21h

; ---- routines -------------------------------------------------------------------

; Removes the request and any answer of this call.
withdraw:
        push    ds
        pop     es
        mov     dx, req_path
        call    delete
        mov     dx, ans_path
        call    delete
        ret

delete:
        mov     ah, 41h
        int     21h
        ret

; Writes CX bytes at DS:DX to standard output. Redirected, the bytes go out as they
; are. On the console, the codes that the screen shows as glyphs (1 to 31 other
; than BEL, BS, LF and CR, and DEL) are drawn through the BIOS: DOS's console would
; act on them (ESC starts an ANSI sequence, TAB is expanded). The rest goes to DOS.
print:
        cmp     byte [console], 0
        je      write_out
        mov     si, dx
        mov     bp, dx
        add     bp, cx                  ; BP = end
.run:
        mov     di, si                  ; DI = start of the bytes DOS writes
.scan:
        cmp     si, bp
        je      .flush
        lodsb
        cmp     al, 127
        je      .glyph
        cmp     al, 32
        jae     .scan
        cmp     al, 7
        je      .scan
        cmp     al, 8
        je      .scan
        cmp     al, 10
        je      .scan
        cmp     al, 13
        je      .scan
        or      al, al
        jz      .scan
.glyph:
        push    ax
        lea     cx, [si-1]
        call    .write_run
        pop     ax
        call    draw_glyph
        jmp     .run
.flush:
        mov     cx, si
.write_run:                             ; DOS writes DI up to CX
        mov     dx, di
        sub     cx, dx
        jz      print_done
write_out:
        mov     ah, 40h
        mov     bx, 1
        int     21h
print_done:
        ret

; Draws AL as its glyph at the cursor and moves the cursor on; past the last column
; CR LF through the BIOS take it to the next line, scrolling at the bottom.
draw_glyph:
        push    si                      ; not every BIOS keeps them when it scrolls
        push    di
        push    bp
        push    ax
        mov     ah, 0Fh                 ; AH = columns, BH = the page shown
        int     10h
        push    ax
        mov     ah, 3                   ; DH, DL = row, column
        int     10h
        pop     cx
        pop     ax
        push    cx
        mov     ah, 0Ah                 ; the character; the cell keeps its colour
        mov     cx, 1
        int     10h
        pop     cx
        inc     dx
        cmp     dl, ch
        jb      .move
        mov     ax, 0E0Dh
        int     10h
        mov     ax, 0E0Ah
        jmp     .bios
.move:
        mov     ah, 2
.bios:
        int     10h
        pop     bp
        pop     di
        pop     si
        ret

print_crlf:
        mov     dx, crlf
        mov     cx, 2
        jmp     print

; SI past blanks and tabs, not beyond BX.
skip_blanks:
        cmp     si, bx
        jae     .done
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], 9
        jne     .done
.skip:
        inc     si
        jmp     skip_blanks
.done:
        ret

; DI := node directory followed by the name at SI (ASCIIZ).
make_path:
        push    si
        mov     si, node_dir
        mov     cx, [node_end]
        sub     cx, si
        rep     movsb
        pop     si
.copy:
        lodsb
        stosb
        or      al, al
        jnz     .copy
        ret

; AX := PETRELWAIT from the environment when it is 1 to 999, else the default.
read_wait:
        push    ds
        mov     ds, [2Ch]
        xor     si, si
.entry:
        cmp     byte [si], 0
        je      .default
        mov     di, wait_name
        mov     cx, WAIT_NAME_LEN
.compare:
        mov     al, [si]
        cmp     al, [cs:di]
        jne     .skip_entry
        inc     si
        inc     di
        loop    .compare
        xor     ax, ax                  ; the value
        mov     cx, 4
.digit:
        mov     bl, [si]
        or      bl, bl
        jz      .got
        sub     bl, '0'
        cmp     bl, 9
        ja      .default
        dec     cx
        jz      .default                ; four digits or more
        mov     dx, 10
        mul     dx
        xor     bh, bh
        add     ax, bx
        inc     si
        jmp     .digit
.got:
        or      ax, ax
        jz      .default
        pop     ds
        ret
.skip_entry:
        lodsb
        or      al, al
        jnz     .skip_entry
        jmp     .entry
.default:
        pop     ds
        mov     ax, DEFAULT_WAIT
        ret

; Writes AX as four upper-case hexadecimal digits at DI.
put_hex4:
        mov     cx, 4
.digit:
        push    cx
        mov     cl, 4
        rol     ax, cl
        pop     cx
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .store
        add     al, 'A' - '0' - 10
.store:
        stosb
        pop     ax
        loop    .digit
        ret

; Writes AX in decimal at DI.
put_decimal:
        mov     bx, 10
        xor     cx, cx
.divide:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .divide
.store:
        pop     ax
        add     al, '0'
        stosb
        loop    .store
        ret

put_crlf:
        mov     ax, 0A0Dh
        stosw
        ret

; Ctrl-Break (INT 1Bh) and DOS's Ctrl-C (INT 23h): only noted.
on_break:
        mov     byte [cs:break_flag], 1
        iret

; ---- data -------------------------------------------------------------------------

magic           db      "PETREL 1", 13, 10
MAGIC_LEN       equ     $ - magic
crlf            db      13, 10
name_req        db      "PETREL.REQ", 0
name_rqt        db      "PETREL.RQT", 0
name_ans        db      "PETREL.ANS", 0
wait_name       db      "PETRELWAIT="
WAIT_NAME_LEN   equ     $ - wait_name
msg_break       db      "^C", 13, 10
msg_no_request  db      "PETREL: cannot write the request for petrel-bridge into "
MSG_NO_REQUEST_LEN equ  $ - msg_no_request
msg_bad_answer  db      "PETREL: the answer of petrel-bridge holds no exit code from 000 to 255.", 13, 10
MSG_BAD_ANSWER_LEN equ  $ - msg_bad_answer
msg_timeout1    db      "PETREL: no answer from petrel-bridge within "
MSG_TIMEOUT1_LEN equ    $ - msg_timeout1
msg_timeout2    db      " seconds; the call is withdrawn.", 13, 10
                db      "Is petrel-bridge running on the host, serving "
MSG_TIMEOUT2_LEN equ    $ - msg_timeout2
break_flag      db      0
console         db      0
elapsed         dw      0

        section .bss
tail_len        resw    1
node_end        resw    1
wait_secs       resw    1
wait_ticks      resw    1
last_tick       resw    1
handle          resw    1
request_end     resw    1
exit_code       resb    1
old1b           resd    1
node_dir        resb    140
req_path        resb    152
rqt_path        resb    152
ans_path        resb    152
request         resb    300
BUFFER_SIZE     equ     512
buffer          resb    BUFFER_SIZE
