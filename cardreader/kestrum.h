/* The exported functions of libkestrum.so, in three families:
 *   - contact memory cards (AT24C64, SLE4428, SLE4442) and the reader itself;
 *   - Mifare cards under the rf_ names, sharing handles with the contact family;
 *   - the multi-reader ks_ family, one reader context per port number (0-255).
 * Every function has C linkage. Card serial numbers are 32-bit values; byte
 * buffers are unsigned char, texts char. Hexadecimal texts carry two
 * characters per byte and are written without a terminating zero. */
#ifndef KESTRUM_H
#define KESTRUM_H

#include "cardreader/kestrum_export.h"

/* --- contact family: 0 success, negative failure ------------------------ */
KESTRUM_API int ic_init(int port, int baud);
KESTRUM_API int ic_exit(int icdev);
KESTRUM_API int srd_ver(int icdev, int unused, char* version);
KESTRUM_API int dv_beep(int icdev, int duration);
KESTRUM_API int get_status(int icdev, short* status);
KESTRUM_API int auto_pull(int icdev);
KESTRUM_API int cmp_dvsc(int icdev, int unused, const unsigned char* code);
KESTRUM_API int setsc_md(int icdev, int mode);
KESTRUM_API int swr_dvsc(int icdev, int unused, const unsigned char* code);
KESTRUM_API int chk_24c64(int icdev);
/* An AT24C64 holds 8192 bytes, so its addresses run from 0 to 8191. */
KESTRUM_API int srd_24c64(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int swr_24c64(int icdev, int address, int length, const unsigned char* data);
KESTRUM_API int chk_4428(int icdev);
/* The SLE4428 compares a two-byte code and counts failed tries, so repeated wrong codes can lock
   the card for good. */
KESTRUM_API int csc_4428(int icdev, int unused, const unsigned char* code);
KESTRUM_API int wsc_4428(int icdev, int value, const unsigned char* code);
KESTRUM_API int rsct_4428(int icdev, short* counter);
/* The SLE4428 holds 1024 bytes, so address plus length must not pass 1024. */
KESTRUM_API int srd_4428(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int swr_4428(int icdev, int address, int length, const unsigned char* data);
KESTRUM_API int chk_4442(int icdev);
/* The SLE4442 code has three bytes, and the card allows three failed tries before it locks. */
KESTRUM_API int csc_4442(int icdev, int unused, const unsigned char* code);
KESTRUM_API int wsc_4442(int icdev, int unused, const unsigned char* code);
KESTRUM_API int rsct_4442(int icdev, short* counter);
/* The SLE4442 main memory holds 256 bytes, addresses 0 to 255. */
KESTRUM_API int srd_4442(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int swr_4442(int icdev, int address, int length, const unsigned char* data);
KESTRUM_API short asc_hex(const char* text, unsigned char* bytes, int count);
KESTRUM_API short hex_asc(const unsigned char* bytes, char* text, int count);

/* --- Mifare family: 0 success, else the family's result codes ---------- */
KESTRUM_API int rf_init(int port, int baud);
KESTRUM_API int rf_exit(int icdev);
KESTRUM_API int rf_get_status(int icdev, char* text);
KESTRUM_API int rf_beep(int icdev, int duration);
KESTRUM_API int rf_reset(int icdev, int unused);
/* Cards of this kind are activated in a fixed order: request, anticollision, select. A sector is
   then authenticated before its blocks can be read or written. */
KESTRUM_API int rf_request(int icdev, int mode, unsigned short* tagType);
KESTRUM_API int rf_anticoll(int icdev, int unused, unsigned int* serial);
KESTRUM_API int rf_select(int icdev, unsigned int serial, unsigned char* unused);
KESTRUM_API int rf_card(int icdev, int mode, unsigned int* serial);
KESTRUM_API int rf_halt(int icdev);
KESTRUM_API int rf_load_key(int icdev, int mode, int sector, const unsigned char* key);
KESTRUM_API int rf_load_key_hex(int icdev, int mode, int sector, const char* key);
KESTRUM_API int rf_authentication(int icdev, int mode, int sector);
/* A Mifare block is 16 bytes, so data needs room for that many. */
KESTRUM_API int rf_read(int icdev, int block, unsigned char* data);
/* The same block takes 32 characters here. A caller that wants a C string provides one more and
   sets the zero itself. */
KESTRUM_API int rf_read_hex(int icdev, int block, char* text);
KESTRUM_API int rf_write(int icdev, int block, const unsigned char* data);
KESTRUM_API int rf_write_hex(int icdev, int block, const char* text);
KESTRUM_API int rf_initval(int icdev, int block, int value);
KESTRUM_API int rf_increment(int icdev, int block, int value);
KESTRUM_API int rf_decrement(int icdev, int block, int value);
KESTRUM_API int rf_readval(int icdev, int block, int* value);
KESTRUM_API int rf_restore(int icdev, int block);
KESTRUM_API int rf_transfer(int icdev, int block);
KESTRUM_API int rf_HL_authentication(int icdev, int requestMode, unsigned int serial, int mode, int sector);
KESTRUM_API int rf_HL_read(int icdev, int mode, int block, unsigned int serial, unsigned char* data,
                           unsigned int* serialOut);
KESTRUM_API int rf_HL_readhex(int icdev, int mode, int block, unsigned int serial, char* text, unsigned int* serialOut);
KESTRUM_API int rf_HL_write(int icdev, int mode, int block, unsigned int* serial, const unsigned char* data);
KESTRUM_API int rf_HL_writehex(int icdev, int mode, int block, unsigned int* serial, const char* text);
KESTRUM_API int rf_HL_initval(int icdev, int mode, int sector, int value, unsigned int* serial);
KESTRUM_API int rf_HL_decrement(int icdev, int mode, int sector, int value, unsigned int serial, int* valueOut,
                                unsigned int* serialOut);
KESTRUM_API int rf_HL_increment(int icdev, int mode, int sector, int value, unsigned int serial, int* valueOut,
                                unsigned int* serialOut);
KESTRUM_API int rf_check_write(int icdev, unsigned int serial, int mode, int block, const unsigned char* data);
KESTRUM_API int rf_check_writehex(int icdev, unsigned int serial, int mode, int block, const char* text);
KESTRUM_API int rf_changeb3(int icdev, int sector, const unsigned char* keyA, int mode0, int mode1, int mode2,
                            int modeTrailer, int unused, const unsigned char* keyB);
/* Takes no handle, so the order cannot be chosen for one reader; ks_set_cardno_seq does that per
   port number. */
KESTRUM_API int rf_set_cardno_seq(int flag);
KESTRUM_API int set_cardno_seq(int flag);
KESTRUM_API int lib_ver(char* text);
KESTRUM_API int rf_verifyDevKey(int icdev, const unsigned char* key);
KESTRUM_API int rf_changeDevKey(int icdev, const unsigned char* key);
KESTRUM_API int rf_readDevData(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int rf_writeDevData(int icdev, int address, int length, const unsigned char* data);
KESTRUM_API int rf_verifydevice(int icdev, const unsigned char* first, const unsigned char* second, unsigned char* out);

/* Accepted for callers written against the same interface; they do nothing
   and return 0. */
KESTRUM_API int rf_clr_control_bit(int icdev, int bit);
KESTRUM_API int rf_ctl_mode(int icdev, int mode);
KESTRUM_API int rf_disp(int icdev, int point, int digits);
KESTRUM_API int rf_disp_mode(int icdev, int mode);
KESTRUM_API int rf_disp8(int icdev, int length, unsigned char* digits);
KESTRUM_API int rf_getport(int icdev, unsigned char* port);
KESTRUM_API int rf_gettime(int icdev, unsigned char* time);
KESTRUM_API int rf_gettimehex(int icdev, char* time);
KESTRUM_API int rf_set_control_bit(int icdev, int bit);
KESTRUM_API int rf_setbright(int icdev, int brightness);
KESTRUM_API int rf_setport(int icdev, int port);
KESTRUM_API int rf_settime(int icdev, unsigned char* time);
KESTRUM_API int rf_settimehex(int icdev, char* time);
KESTRUM_API int rf_srd_eeprom(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int rf_srd_snr(int icdev, int length, unsigned char* serial);
KESTRUM_API int rf_swr_eeprom(int icdev, int address, int length, unsigned char* data);
KESTRUM_API int Set_Reader_Mode(int mode);
KESTRUM_API int rf_config(int icdev, int mode, int baud);
KESTRUM_API int rf_decrypt(unsigned char* key, unsigned char* source, int length, unsigned char* target);
KESTRUM_API int rf_encrypt(unsigned char* key, unsigned char* source, int length, unsigned char* target);
KESTRUM_API int rf_decrement_ml(int icdev, int value);
KESTRUM_API int rf_decrement_transfer(int icdev, int block, int value);
KESTRUM_API int rf_initval_ml(int icdev, int value);
KESTRUM_API int rf_readval_ml(int icdev, unsigned short* value);

/* --- multi-reader family: 1 success, negative failure ------------------ */
KESTRUM_API int ks_openPort(int n);
KESTRUM_API int ks_closePort(int n);
/* Stores the number in the context and sends nothing. A port number without a context is ignored,
   and the void result cannot show it. */
KESTRUM_API void ks_setNumber(int n, unsigned char deviceNumber);
/* Changes how the ks_getCardNo functions assemble the serial; block data and stored values are
   unaffected. Zero takes the first byte as least significant, and any other flag reverses that. */
KESTRUM_API void ks_set_cardno_seq(int n, int flag);
KESTRUM_API int ks_callDevice(int n);
/* name needs room for 20 bytes. The three outputs are set only when the result is 1. */
KESTRUM_API int ks_callDevice1(int n, char* name, int* type, double* version);
KESTRUM_API int ks_beep(int n);
/* This and the next two calls read the same serial and differ in the output type. On failure the
   output keeps its earlier content. */
KESTRUM_API int ks_getCardNo_DWORD(int n, unsigned int* serial);
KESTRUM_API int ks_getCardNo_Double(int n, double* serial);
/* serial needs 11 bytes: up to ten decimal digits and, unlike the hexadecimal texts, a terminating
   zero. */
KESTRUM_API int ks_getCardNo_String(int n, char* serial);
/* key is six bytes. keyType 0 is the one ks_changeKeyA uses to load the old key A. */
KESTRUM_API int ks_loadKey(int n, const unsigned char* key, int keyType);
/* Takes 12 digits for the six key bytes. */
KESTRUM_API int ks_loadKey_Hex(int n, const char* key, int keyType);
KESTRUM_API int ks_readBlock(int n, int block, unsigned char* data);
/* text needs 32 characters. */
KESTRUM_API int ks_readBlock_Hex(int n, int block, char* text);
/* data must supply all 16 bytes; to write fewer, use ks_writeData, which pads. */
KESTRUM_API int ks_writeBlock(int n, int block, const unsigned char* data);
KESTRUM_API int ks_writeBlock_Hex(int n, int block, const char* text);
/* size is in bytes and need not be a multiple of 16: 20 bytes read two blocks and copy four bytes
   of the second. On failure, data may be partly filled. */
KESTRUM_API int ks_readData(int n, int startBlock, unsigned char* data, int size);
/* textLength counts characters, not bytes: 40 asks for 20 bytes. text is filled only if every
   block was read. */
KESTRUM_API int ks_readData_Hex(int n, int startBlock, char* text, int textLength);
/* Whole blocks are written, so a size of 20 also replaces the last 12 bytes of the second block
   with zeros. After a failure, earlier blocks keep their new content. */
KESTRUM_API int ks_writeData(int n, int startBlock, const unsigned char* data, int size);
KESTRUM_API int ks_writeData_Hex(int n, int startBlock, const char* text, int textLength);
/* value is a signed 32-bit number and replaces the block's content, while ks_incValue and
   ks_decValue send an amount in the same form. */
KESTRUM_API int ks_initValue(int n, int block, int value);
KESTRUM_API int ks_readValue(int n, int block, int* value);
KESTRUM_API int ks_incValue(int n, int block, int value);
KESTRUM_API int ks_decValue(int n, int block, int value);
KESTRUM_API int ks_displayText(int n, int line, int length, const char* text);
/* Overwrites both lines with blanks through ks_displayText and returns its codes. */
KESTRUM_API int ks_clearText(int n);
/* Both keys are six bytes. Failures are -1 for a refused argument, -10 when the old key was not
   loaded, -11 when the trailer was not read and -12 when it was not written. The new key is not
   loaded afterwards. */
KESTRUM_API int ks_changeKeyA(int n, int sector, const unsigned char* oldKey, const unsigned char* newKey);
KESTRUM_API int ks_changeKeyA_Hex(int n, int sector, const char* oldKey, const char* newKey);
/* Takes 6, 4 and 6 bytes and replaces the whole sector trailer, so pass the access bytes and key B
   even if only key A is to change. Load a key that permits the write with ks_loadKey beforehand. */
KESTRUM_API int ks_changeKey(int n, int sector, const unsigned char* keyA, const unsigned char* access,
                             const unsigned char* keyB);
/* Takes 12, 8 and 12 digits. */
KESTRUM_API int ks_changeKey_Hex(int n, int sector, const char* keyA, const char* access, const char* keyB);
/* Pure calculation that needs no open reader; the result is negative for a sector the card does
   not have. */
KESTRUM_API int ks_getKeyBlock(int sector);
KESTRUM_API int ks_getBlock(int sector, int index);
/* length counts characters, so 12 digits fill 6 bytes. Zero or a negative length leaves bytes
   untouched. */
KESTRUM_API void ks_strHexToChar(const char* text, int length, unsigned char* bytes);
/* Returns the number of bytes converted, not of characters written: a count of 4 returns 4 and
   fills 8 characters. A negative count returns -1. */
KESTRUM_API int ks_charToStrHex(const unsigned char* bytes, int count, char* text);
/* Both results are constants, so this can be called before any port is open. */
KESTRUM_API void ks_getDLLInfo(double* version, double* date);
/* Why the last ic_init, rf_init or ks_openPort failed, from the port that got
   furthest: 0 after one that succeeded; -100 no port opened or took the
   request; -101 a reader stayed silent; -102 its answer was malformed; -201
   to -255 it answered with that error status, negated. */
KESTRUM_API int ks_lastOpenError(void);
KESTRUM_API int pelvar_accessCard(int n, const char* key, int operation, int recordType, double* value1, double* value2,
                                  double* value3, double* value4, double* value5, double* value6, double* serial,
                                  double* unused, double* serialOrSector, const char* newKey);

#endif
