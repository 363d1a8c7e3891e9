; PROBE.COM: what the DOS edition leaves behind, for the DOSBox test. Prints the first interrupt
; controller's mask, the video mode and the keyboard controller's latest byte
; ("MASK B8 MODE 03 KEY 9C"); with a hex byte as its argument
; (PROBE BA) it first writes that byte to the mask. Ends with return code 7, so that the
; errorlevel a batch file sees after the next program is that program's own.
        cpu     386
        bits    16
        org     0x100

        mov     si, 0x81
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 0x0D
        je      .show
        call    hex_digit
        shl     al, 4
        mov     ah, al
        lodsb
        call    hex_digit
        or      al, ah
        out     0x21, al
.show:  in      al, 0x21
        mov     di, mask_text
        call    put_hex
        mov     ah, 0x0F                ; BIOS: the current video mode, in AL
        int     0x10
        mov     di, mode_text
        call    put_hex
        in      al, 0x60
        mov     di, key_text
        call    put_hex
        mov     dx, line
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C07
        int     0x21

; AL = an ASCII hex digit, turned into its value.
hex_digit:
        cmp     al, '9'
        jbe     .decimal
        and     al, 0xDF                ; a..f as A..F
        sub     al, 'A' - 10
        ret
.decimal:
        sub     al, '0'
        ret

; AL as two hex digits at DI.
put_hex:
        mov     ah, al
        shr     al, 4
        call    .digit
        mov     al, ah
        and     al, 15
.digit: add     al, '0'
        cmp     al, '9'
        jbe     .store
        add     al, 'A' - '9' - 1
.store: mov     [di], al
        inc     di
        ret

line:           db      "MASK "
mask_text:      db      "00 MODE "
mode_text:      db      "00 KEY "
key_text:       db      "00", 13, 10, "$"
