/* corvane.h: the system header that the Kestrix C compiler reads before every model file.
   It declares, with prototypes, the firmware routines and types that the compiler looks up by
   name; it includes nothing, so that the header read after it is always modnvlen.h. */
#pragma hidden


/* Number conversions and memory. */
extern unsigned long _bcd2bin(unsigned long bcd);
extern unsigned long _bin2bcd(unsigned long value);
extern void _memcpy(void *dest, const void *src, unsigned char count);
extern void _memcpy8(void *dest, const void *src, unsigned char count);
extern void _memcpy16(void *dest, const void *src, unsigned long count);
extern void _memset8(void *dest, unsigned char value, unsigned char count);
extern void _memset16(void *dest, unsigned char value, unsigned long count);

/* Functional blocks and network variables. */
extern void _fblock_director(unsigned char index, int command);
extern unsigned char get_nv_length(unsigned char index);
extern unsigned char get_current_nv_length(unsigned char index);
extern void set_nv_length(unsigned char index, unsigned char length);
extern unsigned char _bound_nv(unsigned char index);
extern unsigned char _bound_mt(unsigned char tag);
extern void _nv_poll(unsigned char index);
extern void _nv_poll_all(void);
extern void _nv_update_request(unsigned char index);
extern void _nv_update_request_all(void);
extern void _nv_array_poll(unsigned char last, unsigned char first);
extern void _nv_array_update_request(unsigned char last, unsigned char first);

/* Application messages and responses. */
extern unsigned char _msg_alloc(void);
extern unsigned char _msg_alloc_priority(void);
extern void _msg_cancel(void);
extern void _msg_free(void);
extern unsigned char _msg_receive(void);
extern void _msg_send(void);
extern unsigned char _resp_alloc(void);
extern void _resp_cancel(void);
extern void _resp_free(void);
extern unsigned char _resp_receive(void);
extern void _resp_send(void);

/* I/O objects. */
extern unsigned _io_input_value(unsigned char object);
extern void _io_abort_clear(unsigned char object);
extern void _io_sci_baud(unsigned char rate);
extern unsigned char _io_sci_get_error(void);
extern void _io_scispi_abort(void);
extern void edgelog_setup_single(unsigned char object);

/* Scheduler and touch interface. */
extern void _sleep(unsigned char flags);
extern unsigned char _touch_bit(unsigned char pin, unsigned char which);
extern unsigned char _touch_byte(unsigned char pin, unsigned char value);
extern unsigned char _touch_first(unsigned char pin, void *state);
extern unsigned char _touch_next(unsigned char pin, void *state);
extern unsigned char _touch_reset(unsigned char pin);

#pragma no_hidden
