; PETREL.COM - starts petrel on the host for the board's caller.
;
; The board's door step runs PETREL.COM with the command line it would give petrel.
; PETREL.COM writes the call as a request file into the node's configuration
; directory (parameter 8), waits for petrel-bridge on the host to run petrel and
; answer, shows petrel's screen on standard output, keeps it up three seconds and
; ends with petrel's exit code as its errorlevel. bridge/PROTOCOL.md describes
; the files.
;
; A node directory serves one call at a time. The request stays in place until
; PETREL.COM ends, so that a call made meanwhile from another node that names the
; same directory replaces it; PETREL.COM reads its request back while it waits and
; once more before it ends, and when another call's request stands there, petrel's
; drop files in that directory are (or will be) the other caller's: it says so and
; ends with errorlevel 249 instead.
;
; Errorlevels of its own: 249 another call under way in the node directory, 250 no
; answer within the wait (PETRELWAIT seconds in the DOS environment, 1 to 999,
; default 15), 252 an answer without a valid exit code (or cut short), 253 the call
; could not be made (the request could not be written, or a directory stands at the
; answer's name), 255 Ctrl-Break while waiting.
;
; nasm -f bin -o PETREL.COM petrel.asm       (8086, real mode, DOS 2 or later)

        cpu     8086
        org     100h

%define DEFAULT_WAIT_SECONDS 15
%defstr DEFAULT_WAIT_TEXT DEFAULT_WAIT_SECONDS
DEFAULT_WAIT    equ     DEFAULT_WAIT_SECONDS
SHOW_TICKS      equ     55              ; three seconds at 18.2 ticks a second
ERR_OTHER_CALL  equ     249
ERR_NO_ANSWER   equ     250
ERR_BAD_ANSWER  equ     252             ; as the bridge's own "petrel not run"
ERR_NO_REQUEST  equ     253
ERR_BREAK       equ     255
ID_DIGITS       equ     16              ; the identity: 16 upper-case hexadecimal digits
ID_END          equ     10 + ID_DIGITS + 2  ; "PETREL 1",CRLF, the identity,CRLF
HEADER_SIZE     equ     ID_END + 5      ; and the exit code: 3 digits,CRLF
SPIN_LIMIT      equ     4096            ; PIT reads at most, while it moves 256 counts

; What PETREL.REQ holds (request_state)
REQ_NONE        equ     0               ; nothing, or no request
REQ_OURS        equ     1               ; this call's request, byte for byte
REQ_OTHER       equ     2               ; another call's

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
        jnc     wait_known
        call    say_bad_wait
wait_known:
        mov     ax, [wait_secs]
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
        add     di, ID_DIGITS           ; the identity, made once the rest is known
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
        call    make_identity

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
        mov     ax, 4300h               ; a directory in its place: no answer could come
        mov     dx, ans_path
        int     21h
        jc      answer_clear
        test    cl, 10h
        jz      answer_clear
        mov     dx, msg_no_call
        mov     cx, MSG_NO_CALL_LEN
        call    print
        call    print_node
        mov     dx, msg_answer_dir
        mov     cx, MSG_ANSWER_DIR_LEN
        call    print
        mov     al, ERR_NO_REQUEST
        jmp     show_and_exit
answer_clear:
        mov     dx, req_path            ; a request of an earlier call, or of one under way
        call    delete
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, rqt_path
        int     21h
        jnc     write_request
        mov     dx, msg_no_dir
        mov     cx, MSG_NO_DIR_LEN
        cmp     ax, 3                   ; path not found
        je      cannot_request
        mov     dx, msg_cannot_create
        mov     cx, MSG_CANNOT_CREATE_LEN
        jmp     cannot_request
write_request:
        mov     bx, ax
        mov     ah, 40h
        mov     dx, request
        mov     cx, [request_end]
        sub     cx, dx
        int     21h
        jc      write_failed
        mov     cx, [request_end]
        sub     cx, request
        cmp     ax, cx
        jne     write_failed
        mov     ax, 4202h               ; as long as what was written, as a file is
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      not_a_file
        or      dx, dx
        jnz     not_a_file
        mov     cx, [request_end]
        sub     cx, request
        cmp     ax, cx
        jne     not_a_file
        mov     ah, 3Eh
        int     21h
        mov     ah, 56h
        mov     dx, rqt_path
        mov     di, req_path
        int     21h
        jnc     wait_answer
        ; Not renamed: another call's request took the name first (perhaps the
        ; one written into the same PETREL.RQT, then this call's own), or something
        ; that is no file stands there.
        mov     dx, rqt_path
        call    delete
        call    request_state
        cmp     al, REQ_OURS
        je      wait_answer
        cmp     al, REQ_OTHER
        je      another_call
        mov     dx, msg_request_taken
        mov     cx, MSG_REQUEST_TAKEN_LEN
        jmp     cannot_request
write_failed:
        mov     ah, 3Eh
        int     21h
        mov     dx, rqt_path
        call    delete
        mov     dx, msg_disk_full
        mov     cx, MSG_DISK_FULL_LEN
        jmp     cannot_request
not_a_file:                             ; a device or FIFO: left for the sysop
        mov     ah, 3Eh
        int     21h
        mov     dx, msg_not_a_file
        mov     cx, MSG_NOT_A_FILE_LEN
cannot_request:                         ; DX, CX: the cause, a line
        push    cx
        push    dx
        mov     dx, msg_no_request
        mov     cx, MSG_NO_REQUEST_LEN
        call    print
        call    print_node
        call    print_crlf
        pop     dx
        pop     cx
        call    print
        mov     al, ERR_NO_REQUEST
        jmp     show_and_exit

        ; ---- wait for the answer, polling by name once a tick ------------------
wait_answer:
        mov     ax, 40h
        mov     es, ax
        mov     ax, [es:6Ch]
        mov     [last_tick], ax
poll:
        cmp     byte [break_flag], 0
        jne     broken
        call    request_state           ; replaced: another call is under way
        cmp     al, REQ_OTHER
        je      replaced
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
        mov     di, buffer
        mov     ax, [wait_secs]
        call    put_decimal
        mov     dx, buffer
        mov     cx, di
        sub     cx, dx
        call    print
        mov     dx, msg_timeout2
        mov     cx, MSG_TIMEOUT2_LEN
        call    print
        call    print_node
        mov     dx, msg_timeout3
        mov     cx, MSG_TIMEOUT3_LEN
        call    print
        mov     al, ERR_NO_ANSWER
        jmp     show_and_exit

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

replaced:
        call    withdraw
another_call:
        mov     dx, msg_other1
        mov     cx, MSG_OTHER1_LEN
        call    print
        call    print_node
        mov     dx, msg_other2
        mov     cx, MSG_OTHER2_LEN
        call    print
        mov     al, ERR_OTHER_CALL
        jmp     show_and_exit

; The answer, when the bridge has written it: shown, and the program ends with its
; exit code once the screen has been up; the request and the answer stay until then.
; Returns when there is no answer (yet).
try_answer:
        call    open_answer
        jc      no_answer
        cmp     ax, HEADER_SIZE
        jb      bad_answer              ; cut short
        ; The answer is for this call. Its exit code: three decimal digits from
        ; 000 to 255 and CR LF; anything else is no valid answer.
        mov     si, buffer + ID_END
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
        call    hold
        ; The drop files are this caller's only when no other call has been made
        ; in the directory since: the request is still this one.
        call    request_state
        cmp     al, REQ_OURS
        jne     replaced
        call    withdraw
        mov     al, [exit_code]
        jmp     exit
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
no_answer:
        ret

; Keeps the screen up three seconds, then ends with errorlevel AL.
show_and_exit:
        mov     [exit_code], al
        call    hold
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

; Waits three seconds (SHOW_TICKS ticks).
hold:
        push    es
        mov     ax, 40h
        mov     es, ax
        mov     bx, [es:6Ch]
        mov     cx, SHOW_TICKS
.wait:
        sti
        hlt
        mov     ax, [es:6Ch]
        cmp     ax, bx
        je      .wait
        mov     bx, ax
        loop    .wait
        pop     es
        ret

; Removes what of this call stands in the directory: the request, when PETREL.REQ is
; still this call's, and the answer, when PETREL.ANS is to this call. What another
; call put in their place is left to it.
withdraw:
        call    request_state
        cmp     al, REQ_OURS
        jne     .answer
        mov     dx, req_path
        call    delete
.answer:
        call    open_answer
        jc      .done
        mov     ah, 3Eh
        int     21h
        mov     dx, ans_path
        call    delete
.done:
        ret

; What PETREL.REQ holds, in AL: REQ_OURS (this call's request, byte for byte),
; REQ_OTHER (another request file: another call's, or a mix of two written into one
; PETREL.RQT at once) or REQ_NONE (nothing readable, or no request).
request_state:
        push    ds
        pop     es
        mov     ax, 3D00h
        mov     dx, req_path
        int     21h
        jc      .none
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, [request_end]
        sub     cx, request
        inc     cx                      ; one more: a longer file is not this one
        mov     dx, buffer
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        popf
        jc      .none
        cmp     cx, MAGIC_LEN
        jb      .none
        mov     dx, cx
        mov     si, buffer
        mov     di, magic
        mov     cx, MAGIC_LEN
        repe    cmpsb
        jne     .none
        mov     cx, [request_end]
        sub     cx, request
        cmp     dx, cx
        jne     .other
        mov     si, buffer
        mov     di, request
        repe    cmpsb
        jne     .other
        mov     al, REQ_OURS
        ret
.other:
        mov     al, REQ_OTHER
        ret
.none:
        mov     al, REQ_NONE
        ret

; Opens PETREL.ANS and reads its header into buffer. CF clear when it is to this
; call: its bytes, as far as they go, are the request's first two lines (magic and
; identity); the file is then open ([handle], BX) and AX is the bytes read (fewer
; than HEADER_SIZE: the answer is cut short). CF set, the file closed, otherwise.
open_answer:
        push    ds
        pop     es
        mov     ax, 3D00h
        mov     dx, ans_path
        int     21h
        jc      .none
        mov     [handle], ax
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, HEADER_SIZE
        mov     dx, buffer
        int     21h
        jc      .not_ours
        mov     cx, ax
        cmp     cx, ID_END
        jbe     .compare
        mov     cx, ID_END
.compare:
        mov     si, buffer
        mov     di, request
        cmp     al, al                  ; equal when there is nothing to compare
        repe    cmpsb
        jne     .not_ours
        mov     bx, [handle]
        clc
        ret
.not_ours:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
.none:
        stc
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
        jcxz    print_done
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

; The node directory, as the door step named it.
print_node:
        mov     dx, node_dir
        mov     cx, [node_end]
        sub     cx, dx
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

; AX := PETRELWAIT from the environment when it is 1 to 999, else the default. CF set
; when PETRELWAIT is there and is no such number; SI is then the offset of its value
; in the environment's segment.
read_wait:
        push    ds
        mov     ds, [2Ch]
        xor     si, si
.entry:
        cmp     byte [si], 0
        je      .unset
        mov     di, wait_name
        mov     cx, WAIT_NAME_LEN
.compare:
        mov     al, [si]
        cmp     al, [cs:di]
        jne     .skip_entry
        inc     si
        inc     di
        loop    .compare
        mov     bp, si                  ; the value
        xor     ax, ax
        mov     cx, 4
.digit:
        mov     bl, [si]
        or      bl, bl
        jz      .got
        sub     bl, '0'
        cmp     bl, 9
        ja      .bad
        dec     cx
        jz      .bad                    ; four digits or more
        mov     dx, 10
        mul     dx
        xor     bh, bh
        add     ax, bx
        inc     si
        jmp     .digit
.got:
        or      ax, ax
        jz      .bad
        pop     ds
        clc
        ret
.skip_entry:
        lodsb
        or      al, al
        jnz     .skip_entry
        jmp     .entry
.bad:
        mov     si, bp
        pop     ds
        mov     ax, DEFAULT_WAIT
        stc
        ret
.unset:
        pop     ds
        mov     ax, DEFAULT_WAIT
        clc
        ret

; Says that PETRELWAIT (its value at SI in the environment) is no wait, and that the
; default is used.
say_bad_wait:
        push    si
        mov     dx, msg_wait1
        mov     cx, MSG_WAIT1_LEN
        call    print
        pop     si
        push    ds
        pop     es
        mov     di, buffer
        mov     cx, 64                  ; at most so much of it
        push    ds
        mov     ds, [2Ch]
.copy:
        lodsb
        or      al, al
        jz      .copied
        stosb
        loop    .copy
.copied:
        pop     ds
        mov     dx, buffer
        mov     cx, di
        sub     cx, dx
        call    print
        mov     dx, msg_wait2
        mov     cx, MSG_WAIT2_LEN
        jmp     print

; The identity, written into the request: the BIOS tick count, then a CRC-32 of
; what tells two emulators started together apart, and two calls from one
; another: the PIT's counter, how many reads it takes to move on, the RTC's time
; and date (its registers 0, 2, 4, 7, 8 and 9), the rest of the request (wait,
; current directory and command tail) and the DOS environment. The tick count is read from the BIOS data area: INT 1Ah
; function 0 would also clear the midnight flag that DOS needs to advance its date.
make_identity:
        push    es
        mov     ax, 40h
        mov     es, ax
        cli
        mov     dx, [es:6Ch]
        mov     cx, [es:6Eh]
        sti
        pop     es
        mov     di, request + MAGIC_LEN
        mov     ax, cx
        call    put_hex4
        mov     ax, dx
        call    put_hex4
        call    read_pit
        mov     [entropy], ax
        mov     bx, ax
        xor     cx, cx
.spin:
        inc     cx
        cmp     cx, SPIN_LIMIT
        jae     .spun
        call    read_pit
        mov     dx, bx
        sub     dx, ax
        cmp     dx, 100h
        jb      .spin
.spun:
        mov     [entropy+2], cx
        mov     si, rtc_registers       ; the RTC's time and date, read as they are
        mov     di, entropy + 4         ; (the BIOS's INT 1Ah may wait for the RTC to
        mov     cx, RTC_REGISTERS       ; move on to its next second)
.rtc:
        lodsb
        cli
        out     70h, al
        in      al, 71h
        sti
        stosb
        loop    .rtc
        mov     si, entropy
        mov     cx, ENTROPY_LEN
        call    crc_bytes
        mov     si, request + ID_END
        mov     cx, [request_end]
        sub     cx, si
        call    crc_bytes
        push    ds
        mov     ds, [2Ch]
        xor     si, si
.env_end:                               ; the environment ends in two NULs
        cmp     word [si], 0
        je      .env_found
        inc     si
        cmp     si, 7FFEh
        jb      .env_end
.env_found:
        mov     cx, si
        xor     si, si
        call    crc_bytes
        pop     ds
        mov     di, request + MAGIC_LEN + 8
        mov     ax, [crc+2]
        call    put_hex4
        mov     ax, [crc]
        jmp     put_hex4

; AX := the PIT's channel 0 counter, latched.
read_pit:
        cli
        mov     al, 0
        out     43h, al
        in      al, 40h
        mov     ah, al
        in      al, 40h
        sti
        xchg    al, ah
        ret

; Adds CX bytes at DS:SI to the CRC-32 in crc (reflected, polynomial EDB88320h).
crc_bytes:
        jcxz    .done
.byte:
        lodsb
        xor     [cs:crc], al
        push    cx
        mov     ax, [cs:crc]
        mov     dx, [cs:crc+2]
        mov     cx, 8
.bit:
        shr     dx, 1
        rcr     ax, 1
        jnc     .next
        xor     dx, 0EDB8h
        xor     ax, 8320h
.next:
        loop    .bit
        mov     [cs:crc], ax
        mov     [cs:crc+2], dx
        pop     cx
        loop    .byte
.done:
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
rtc_registers   db      0, 2, 4, 7, 8, 9        ; seconds, minutes, hours, day, month, year
RTC_REGISTERS   equ     $ - rtc_registers
wait_name       db      "PETRELWAIT="
WAIT_NAME_LEN   equ     $ - wait_name
msg_break       db      "^C", 13, 10
msg_wait1       db      "PETREL: PETRELWAIT="
MSG_WAIT1_LEN   equ     $ - msg_wait1
msg_wait2       db      " is no number of seconds from 1 to 999; waiting "
                db      DEFAULT_WAIT_TEXT, ".", 13, 10
MSG_WAIT2_LEN   equ     $ - msg_wait2
msg_no_request  db      "PETREL: cannot write the request for petrel-bridge into "
MSG_NO_REQUEST_LEN equ  $ - msg_no_request
msg_no_dir      db      "There is no such directory.", 13, 10
MSG_NO_DIR_LEN  equ     $ - msg_no_dir
msg_cannot_create db    "PETREL.RQT cannot be made there (a directory of that name, or read-only).", 13, 10
MSG_CANNOT_CREATE_LEN equ $ - msg_cannot_create
msg_disk_full   db      "PETREL.RQT could not be written whole (is the disk full?).", 13, 10
MSG_DISK_FULL_LEN equ   $ - msg_disk_full
msg_not_a_file  db      "PETREL.RQT there is a device or FIFO, not a file: remove it.", 13, 10
MSG_NOT_A_FILE_LEN equ  $ - msg_not_a_file
msg_request_taken db    "PETREL.REQ there is no file PETREL.COM can replace (a directory?).", 13, 10
MSG_REQUEST_TAKEN_LEN equ $ - msg_request_taken
msg_no_call     db      "PETREL: no call can be made in "
MSG_NO_CALL_LEN equ     $ - msg_no_call
msg_answer_dir  db      13, 10, "PETREL.ANS there is a directory, which petrel-bridge cannot answer through.", 13, 10
MSG_ANSWER_DIR_LEN equ  $ - msg_answer_dir
msg_bad_answer  db      "PETREL: the answer of petrel-bridge holds no exit code from 000 to 255.", 13, 10
MSG_BAD_ANSWER_LEN equ  $ - msg_bad_answer
msg_timeout1    db      "PETREL: no answer from petrel-bridge within "
MSG_TIMEOUT1_LEN equ    $ - msg_timeout1
msg_timeout2    db      " seconds; the call is withdrawn.", 13, 10
                db      "Is petrel-bridge running on the host, serving "
MSG_TIMEOUT2_LEN equ    $ - msg_timeout2
msg_timeout3    db      "?", 13, 10
                db      "Its log says why not: journalctl -u 'petrel-bridge@*', or its standard error.", 13, 10
MSG_TIMEOUT3_LEN equ    $ - msg_timeout3
msg_other1      db      "PETREL: another call is under way in "
MSG_OTHER1_LEN  equ     $ - msg_other1
msg_other2      db      13, 10, "Two nodes share that directory: give each node one of its own (parameter 8).", 13, 10
MSG_OTHER2_LEN  equ     $ - msg_other2
break_flag      db      0
console         db      0
elapsed         dw      0
crc             dd      0FFFFFFFFh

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
entropy         resb    4 + RTC_REGISTERS
ENTROPY_LEN     equ     4 + RTC_REGISTERS
node_dir        resb    140
req_path        resb    152
rqt_path        resb    152
ans_path        resb    152
request         resb    300
BUFFER_SIZE     equ     512
buffer          resb    BUFFER_SIZE
