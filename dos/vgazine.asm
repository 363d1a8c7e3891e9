; VGAZINE: the magazine's reader for a PC under DOS (real mode, 80386 or later, VGA).
;
; The program is the first block of its own content image. DOS loads the image whole behind an
; MZ header that starts it at the image's first byte, with CS = SS = the paragraph at which the
; image was loaded and SP = 0x7E0, so every block of the image lies at that paragraph plus its
; layout paragraph. The program reads and writes nothing but the image, the VGA and three ports,
; and of DOS uses only the exit.
;
; This file holds the entry, the article table and the block's end; the rest comes in, in this
; order, from layout.inc (equates and macros), hardware.inc, menu.inc and viewer.inc.
;
; nasm -f bin -I dos/ -o vgazine.bin dos/vgazine.asm
;       (the block: code, then zeros up to 2,032 bytes)

%ifdef MAPFILE
        [map symbols MAPFILE]          ; the build reads the code's length (program_end) from it
%endif
        cpu     386
        bits    16
        org     0

%include "layout.inc"

%ifdef TIMING
; The timing build (bench/dos/timing.asm includes this file): its own entry, after the program.
entry:
        jmp     timing_entry
%else
; ---------------------------------------------------------------------------------------------
; The entry: start-up, the main loop (the article menu) and shutdown.
entry:
        cld
        call    mask_keyboard_irq
        mov     al, 0x13
        call    set_video_mode
        call    load_title_palette
        call    build_article_table
        call    copy_title_picture
.menu:
        call    menu_step
        call    latest_scan_code
        cmp     al, KEY_ESC
        jne     .menu
        call    restore_irq_mask
        mov     al, 0x03
        call    set_video_mode
        mov     al, 0
        jmp     exit_to_dos
%endif

%include "hardware.inc"

; ---------------------------------------------------------------------------------------------
; The content image.

; Each entry: the segment of the article's text block (its paragraph plus the load paragraph),
; then the article's offset in it. An offset of 0 starts the next block.
build_article_table:
        block_seg es, ARTICLE_TABLE
        xor     di, di
        mov     si, article_offsets
        mov     bx, block_paragraphs - 2
        mov     cx, 27
.entry: cs lodsw
        test    ax, ax
        jnz     .same
        inc     bx
        inc     bx
.same:  mov     dx, [cs:bx]
        mov     bp, cs
        add     dx, bp
        xchg    ax, dx
        stosw
        xchg    ax, dx
        stosw
        loop    .entry
        ret

%include "menu.inc"
%include "viewer.inc"

; ---------------------------------------------------------------------------------------------
; The data: a blank glyph and a blank strip row, and where the articles lie in the text blocks.
zero_row:
        times   80 db 0

article_offsets:
        dw      0x0000, 0x05CB, 0x16BD, 0x30A1, 0x5630, 0x666A
        dw      0x0000, 0x1AC0, 0x2FF7, 0x4266, 0x5B0D, 0x8431
        dw      0x0000, 0x1FD8, 0x2D52, 0x49A2, 0x6EC8, 0x93DD, 0xA691
        dw      0x0000, 0x41A9, 0x530B, 0x7F99, 0x91F5, 0xA794
        dw      0x0000, 0x2CFB
block_paragraphs:
        dw      0x3423, 0x435A, 0x5206, 0x5E48, 0x6BED

program_end:

%ifndef TIMING
; The rest of the block is zero. The stack grows down from 0x7E0; at least STACK_ROOM bytes are
; left for it (the program's own calls need few, BIOS services and interrupt handlers more):
; nasm stops with "TIMES value is negative" when the code grows into them.
STACK_ROOM      equ 256
        times   (STACK_TOP - STACK_ROOM) - ($ - $$) db 0
        times   PROGRAM_BLOCK - ($ - $$) db 0
%endif
