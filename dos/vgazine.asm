; VGAZINE: the magazine's reader for a PC under DOS (real mode, 80386 or later, VGA).
;
; The program is the first block of its own content image. DOS loads the image whole behind an
; MZ header that starts it at the image's first byte, with CS = SS = the paragraph at which the
; image was loaded and SP = 0x7E0, so every block of the image lies at that paragraph plus its
; layout paragraph. The program reads and writes nothing but the image, the VGA and three ports,
; and of DOS uses only the exit.
;
; nasm -f bin -o vgazine.bin vgazine.asm   (the block: code, then zeros up to 2,032 bytes)

%ifdef MAPFILE
        [map symbols MAPFILE]          ; the build reads the code's length (program_end) from it
%endif
        cpu     386
        bits    16
        org     0

; Paragraphs of the blocks, counted from the image's start.
DATA_GROUP      equ 0x007F
FONT_BLOCK      equ 0x0F57
PAGE_BUFFER     equ 0x11E2
MENU_BLOCK      equ 0x1FA2
TITLE_PICTURE   equ 0x247B
ARTICLE_TABLE   equ 0x341B
HEADER_BLOCK    equ 0x7127
VIDEO           equ 0xA000

PROGRAM_BLOCK   equ 2032
STACK_TOP       equ 0x7E0
IMAGE_SIZE      equ 479600

; Fields, as offsets within their blocks.
TEXT_AREA_SIZE  equ 60006          ; data group: prefix of 6, body of 60,000
TEXT_BODY       equ 6
TEXT_BODY_SIZE  equ 60000
SAVED_PIC_MASK  equ 0xEA75
TEXT_POS        equ 0xEA7A
TITLE_PALETTE   equ 0xEA7C
LINE_WINDOW     equ 0x2300         ; font block
LINE_WINDOW_SIZE equ 1452
MENU_SCROLL     equ 0x4D80         ; menu block
MENU_SELECTION  equ 0x4D82
MENU_STRIP_SIZE equ 19840
VIEWER_PALETTE  equ 0x3C00         ; header block

PAGE_BYTES      equ 56320
LINE_BYTES      equ 2560
ROW             equ 320
TOP_OF_TEXT     equ 2
LAST_SCROLL     equ 16640
LAST_SELECTION  equ 104
HIGHLIGHT       equ 12

KEY_ESC         equ 0x01
KEY_SPACE       equ 0x39
KEY_UP          equ 0x48
KEY_DOWN        equ 0x50

; block_seg REG, PARAGRAPH: REG = the segment of a block (the load paragraph is CS).
%macro block_seg 2
        mov     ax, cs
        add     ax, %2
        mov     %1, ax
%endmacro

%macro video_es 0
        push    VIDEO
        pop     es
%endmacro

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

; ---------------------------------------------------------------------------------------------
; Hardware access.

; AL = mode: BIOS set mode (the display memory is cleared).
set_video_mode:
        mov     ah, 0
        int     0x10
        ret

; DS:SI = 768 bytes: DAC entries 0..255, one byte at a time.
load_palette:
        mov     dx, 0x3C8
        mov     al, 0
        out     dx, al
        inc     dx
        mov     cx, 768
.byte:  lodsb
        out     dx, al
        loop    .byte
        ret

; Returns at the start of the next vertical retrace, also when called during one.
wait_retrace:
        push    ax
        push    dx
        mov     dx, 0x3DA
.in:    in      al, dx
        test    al, 8
        jnz     .in
.out:   in      al, dx
        test    al, 8
        jz      .out
        pop     dx
        pop     ax
        ret

; CX = count.
wait_retraces:
        call    wait_retrace
        loop    wait_retraces
        ret

; AL = the keyboard controller's latest byte.
latest_scan_code:
        in      al, 0x60
        ret

mask_keyboard_irq:
        block_seg ds, DATA_GROUP
        in      al, 0x21
        mov     [SAVED_PIC_MASK], al
        or      al, 2
        out     0x21, al
        ret

restore_irq_mask:
        block_seg ds, DATA_GROUP
        mov     al, [SAVED_PIC_MASK]
        out     0x21, al
        ret

; AL = return code.
exit_to_dos:
        mov     ah, 0x4C
        int     0x21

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

; ---------------------------------------------------------------------------------------------
; Title screen and menu.

show_title_screen:
        call    load_title_palette
copy_title_picture:
        block_seg ds, TITLE_PICTURE
        xor     si, si
        video_es
        xor     di, di
        mov     cx, 64000 / 4
        rep     movsd
        ret

load_title_palette:
        block_seg ds, DATA_GROUP
        mov     si, TITLE_PALETTE
        jmp     load_palette

; The 80 x 40 window at (5, 4) from menu_strip at menu_scroll; window rows 16..23 show the
; strip's 0 as the highlight colour. A row that would lie past the strip (only for an image
; whose menu_scroll starts off the layout's grid) shows as background.
draw_menu_window:
        block_seg ds, MENU_BLOCK
        movzx   ebx, word [MENU_SCROLL]
        video_es
        mov     di, 4 * ROW + 5
        xor     dx, dx                  ; window row
.row:   mov     si, bx
        cmp     ebx, MENU_STRIP_SIZE - 80
        jbe     .in_strip
        push    cs
        pop     ds
        mov     si, zero_row
.in_strip:
        mov     cx, 80
        cmp     dl, 16
        jb      .copy
        cmp     dl, 23
        ja      .copy
.band:  lodsb
        test    al, al
        jnz     .ink
        mov     al, HIGHLIGHT
.ink:   stosb
        loop    .band
        jmp     .next
.copy:  shr     cx, 2
        rep     movsd
.next:  block_seg ds, MENU_BLOCK
        add     di, ROW - 80
        add     ebx, 80
        inc     dx
        cmp     dl, 40
        jb      .row
        ret

; One pass of the menu: the window, then Down or Up (eight retrace-paced rows), then the
; open-article check.
menu_step:
        call    draw_menu_window
        call    latest_scan_code
        mov     bx, LAST_SCROLL
        mov     dx, 80
        mov     cx, (4 << 8) | LAST_SELECTION
        cmp     al, KEY_DOWN
        je      .move
        call    latest_scan_code
        xor     bx, bx
        neg     dx
        mov     cx, (-4 << 8) & 0xFF00
        cmp     al, KEY_UP
        jne     .space
; BX = the scroll at which the strip stops, DX = its step; CL = the last selection, CH = its step.
.move:  push    cx
        mov     cx, 8
.frame: block_seg ds, MENU_BLOCK
        cmp     [MENU_SCROLL], bx
        je      .still
        add     [MENU_SCROLL], dx
        call    wait_retrace
        pusha
        call    draw_menu_window
        popa
.still: loop    .frame
        pop     cx
        block_seg ds, MENU_BLOCK
        cmp     [MENU_SELECTION], cl
        je      .space
        add     [MENU_SELECTION], ch
.space: call    latest_scan_code
        cmp     al, KEY_SPACE
        jne     .done
        jmp     open_article
.done:  ret

; ---------------------------------------------------------------------------------------------
; The article viewer.

open_article:
        call    show_header
        call    load_article
        call    viewer_loop
        jmp     show_title_screen

; The header picture over screen rows 0..47, then the viewer palette behind it.
show_header:
        block_seg ds, HEADER_BLOCK
        xor     si, si
        video_es
        xor     di, di
        mov     cx, 15360 / 4
        rep     movsd
        ; SI = VIEWER_PALETTE
        jmp     load_palette

; The selected article into the body of text_area, up to its 0xFF, wherever that lies. The copy
; also stops at the end of the body and at the end of the image.
load_article:
        block_seg es, DATA_GROUP
        mov     di, TEXT_BODY
        mov     cx, TEXT_BODY_SIZE / 4
        xor     eax, eax
        rep     stosd
        block_seg ds, MENU_BLOCK
        movzx   bx, byte [MENU_SELECTION]
        cmp     bx, 128 - 4
        ja      .done
        block_seg ds, ARTICLE_TABLE
        mov     ax, [bx]                ; segment
        mov     si, [bx + 2]            ; offset
        mov     dx, si                  ; as segment + (offset >> 4) : (offset & 15), so that a
        shr     dx, 4                   ; run of 60,000 bytes stays within one segment
        add     ax, dx
        and     si, 15
        mov     ds, ax
        mov     dx, cs
        sub     ax, dx
        movzx   eax, ax
        shl     eax, 4
        add     ax, si                  ; EAX = the article's first byte in the image
        mov     ecx, IMAGE_SIZE
        sub     ecx, eax
        jbe     .done
        cmp     ecx, TEXT_BODY_SIZE
        jbe     .copy
        mov     cx, TEXT_BODY_SIZE
.copy:  mov     di, TEXT_BODY
.byte:  lodsb
        cmp     al, 0xFF
        je      .done
        stosb
        loop    .byte
.done:  ret

; The page of 22 lines from text_pos into page_buffer. The copy into line_window stops at the
; end of text_area (what it cannot fill is zero, read as empty lines); no glyph row is written
; past page_buffer; a byte below 0x20 other than NUL and CR writes a blank cell.
render_page:
        block_seg ds, DATA_GROUP
        mov     si, [TEXT_POS]
        cmp     si, TEXT_AREA_SIZE
        jbe     .pos
        mov     si, TEXT_AREA_SIZE
.pos:   mov     cx, TEXT_AREA_SIZE
        sub     cx, si
        cmp     cx, LINE_WINDOW_SIZE
        jbe     .count
        mov     cx, LINE_WINDOW_SIZE
.count: block_seg es, FONT_BLOCK
        mov     fs, ax
        mov     di, LINE_WINDOW
        mov     bx, LINE_WINDOW_SIZE
        sub     bx, cx
        shr     cx, 1
        rep     movsw
        adc     cx, cx
        rep     movsb
        mov     cx, bx
        mov     al, 0
        rep     stosb
        block_seg es, PAGE_BUFFER
        xor     di, di
        mov     cx, PAGE_BYTES / 4
        xor     eax, eax
        rep     stosd
        mov     bp, LINE_WINDOW         ; r
        xor     dx, dx                  ; line origin
        xor     bx, bx                  ; pen
        mov     cl, 22                  ; lines left
.byte:  cmp     bp, LINE_WINDOW + LINE_WINDOW_SIZE
        jae     .done
        mov     al, [fs:bp]
        inc     bp
        test    al, al
        jz      .line_end
        cmp     al, 0x0D
        je      .line_end
        push    fs
        pop     ds
        sub     al, 32
        jae     .glyph
        push    cs
        pop     ds
        mov     si, zero_row
        jmp     .cell
.glyph: mov     ah, 40
        mul     ah
        xchg    ax, si
.cell:  mov     di, bx
        mov     ch, 8
.row:   cmp     di, PAGE_BYTES - 5
        ja      .drawn
        movsd
        movsb
        add     di, ROW - 5
        dec     ch
        jnz     .row
.drawn: add     bx, 5
        jmp     .byte
.line_end:
        dec     cl
        jz      .done
        add     dx, LINE_BYTES
        mov     bx, dx
        inc     bp
        jmp     .byte
.done:  ret

; Page rows 16..167 to screen rows 48..199.
present_page:
        block_seg ds, PAGE_BUFFER
        mov     si, 16 * ROW
        video_es
        mov     di, 48 * ROW
        mov     cx, 152 * ROW / 4
        rep     movsd
        ret

; Page rows 2..175 to rows 0..173.
shift_page_up:
        block_seg ds, PAGE_BUFFER
        mov     es, ax
        mov     si, 2 * ROW
        xor     di, di
        jmp     shift_rows

; Page rows 0..173 to rows 2..175, from the end backwards.
shift_page_down:
        block_seg ds, PAGE_BUFFER
        mov     es, ax
        mov     si, 174 * ROW - 4
        mov     di, 176 * ROW - 4
        std
shift_rows:
        mov     cx, 174 * ROW / 4
        rep     movsd
        cld
        ret

; text_pos past the next CR LF, or onto the first of two zero bytes; it stays where no such
; pair begins before the end of text_area.
next_line:
        block_seg ds, DATA_GROUP
        mov     si, [TEXT_POS]
.pair:  cmp     si, TEXT_AREA_SIZE - 1
        jae     .done
        mov     ax, [si]
        test    ax, ax
        jz      .set
        inc     si
        cmp     ax, 0x0A0D
        jne     .pair
        inc     si
.set:   mov     [TEXT_POS], si
.done:  ret

; text_pos back onto the CR of the nearest CR LF before it, at byte 2 at the lowest.
prev_line:
        block_seg ds, DATA_GROUP
        mov     si, [TEXT_POS]
.pair:  cmp     si, TOP_OF_TEXT + 1
        jb      .done
        dec     si
        cmp     si, TEXT_AREA_SIZE - 1
        jae     .pair
        cmp     word [si], 0x0A0D
        jne     .pair
        mov     [TEXT_POS], si
.done:  ret

viewer_loop:
        call    render_page
        call    present_page
.pass:  call    latest_scan_code
        cmp     al, KEY_DOWN
        jne     .up
        mov     bx, shift_page_up
        call    .step
        call    next_line
        call    render_page
.up:    call    latest_scan_code
        cmp     al, KEY_UP
        jne     .esc
        block_seg ds, DATA_GROUP
        cmp     word [TEXT_POS], TOP_OF_TEXT
        je      .esc
        mov     bx, shift_page_down
        call    .step
        call    prev_line
        call    render_page
.esc:   call    latest_scan_code
        cmp     al, KEY_ESC
        jne     .pass
        mov     cx, 50
        call    wait_retraces
        block_seg ds, DATA_GROUP
        mov     word [TEXT_POS], TOP_OF_TEXT
        ret
; Four frames of the shift at BX, each shown at a retrace.
.step:  mov     cx, 4
.frame: push    cx
        call    bx
        call    wait_retrace
        call    present_page
        pop     cx
        loop    .frame
        ret

; A blank glyph and a blank strip row.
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
