; VGATIME: the DOS program's procedures timed in place, for bench/dos/bench.sh. The reader's
; own code (dos/vgazine.asm, assembled here with TIMING defined) is unchanged; this entry
; replaces its menu. It opens an article as the reader does, then runs each measured piece N
; times between two ticks of the BIOS clock (18.2 a second, 0040:006C), and prints in text mode
; one line per piece: its name, N, and the ticks it took ("render_page 300 55").
;
; nasm -f bin -I dos/ -DARTICLE=2 -o vgatime.bin bench/dos/timing.asm
%define TIMING
%include "vgazine.asm"

%ifndef ARTICLE
%define ARTICLE 2
%endif

timing_entry:
        cld
        mov     al, 0x13
        call    set_video_mode
        call    build_article_table
        block_seg ds, MENU_BLOCK
        mov     byte [MENU_SELECTION], ARTICLE * 4
        call    show_header
        call    load_article
        call    render_page
        call    present_page

        mov     si, name_render
        mov     bx, time_render
        call    measure
        mov     si, name_frame
        mov     bx, time_frame
        call    measure
        mov     si, name_step
        mov     bx, time_step
        call    measure
        mov     si, name_paced
        mov     bx, time_paced
        call    measure
        mov     si, name_retraces
        mov     bx, time_retraces
        call    measure
        mov     si, name_menu
        mov     bx, time_menu
        call    measure

        mov     al, 0x03
        call    set_video_mode
        push    cs
        pop     ds
        mov     dx, results
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C00
        int     0x21

; SI = the piece's name (a word count first, then '$'-ended text), BX = the piece: runs it
; [SI] times from one clock tick on and appends "name N ticks" to the results.
measure:
        block_seg ds, DATA_GROUP
        mov     word [TEXT_POS], TOP_OF_TEXT
        push    cs
        pop     ds
        mov     cx, [cs:si]
        push    si
        push    cx
        push    0x40
        pop     es
        mov     ax, [es:0x6C]
.edge:  cmp     ax, [es:0x6C]
        je      .edge
        mov     ax, [es:0x6C]
        mov     [cs:start], ax
.run:   push    cx
        push    bx
        call    bx
        pop     bx
        pop     cx
        loop    .run
        push    0x40
        pop     es
        mov     ax, [es:0x6C]
        sub     ax, [cs:start]
        pop     cx
        pop     si
        push    ax
        push    cs
        pop     es
        mov     di, [cs:cursor]
        add     si, 2
.name:  cs lodsb
        cmp     al, '$'
        je      .count
        stosb
        jmp     .name
.count: mov     al, ' '
        stosb
        mov     ax, cx
        call    decimal
        mov     al, ' '
        stosb
        pop     ax
        call    decimal
        mov     ax, 0x0A0D
        stosw
        mov     byte [es:di], '$'
        mov     [cs:cursor], di
        ret

; AX in decimal at ES:DI.
decimal:
        xor     dx, dx
        mov     cx, 10
        div     cx
        test    ax, ax
        jz      .last
        push    dx
        call    decimal
        pop     dx
.last:  mov     al, dl
        add     al, '0'
        stosb
        ret

time_render:
        jmp     render_page
; One animation frame's work, without its wait.
time_frame:
        call    shift_page_up
        jmp     present_page
; One line's work: four frames, next_line and the page's render, without the waits.
time_step:
        mov     cx, 4
.frame: push    cx
        call    shift_page_up
        call    present_page
        pop     cx
        loop    .frame
        call    next_line
        jmp     render_page
; One line as viewer_loop scrolls it for a held Down: four retrace-paced frames and the render.
time_paced:
        mov     bx, shift_page_up
        call    viewer_loop.step
        call    next_line
        jmp     render_page
time_retraces:
        jmp     wait_retrace
; One menu frame: the window drawn after a retrace.
time_menu:
        call    wait_retrace
        jmp     draw_menu_window

name_render:    dw 300
                db "render_page$"
name_frame:     dw 300
                db "frame$"
name_step:      dw 100
                db "step$"
name_paced:     dw 100
                db "paced_step$"
name_retraces:  dw 210
                db "retrace$"
name_menu:      dw 210
                db "menu_frame$"
start:          dw 0
cursor:         dw results
results:        db "$"
                times 200 db 0

        times   PROGRAM_BLOCK - 256 - ($ - $$) db 0
        times   PROGRAM_BLOCK - ($ - $$) db 0
