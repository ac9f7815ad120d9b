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

/* Types of the standard type library: the enumeration sets its network-variable and
   configuration-property types use, and the types that hold float and s32 values. */
typedef enum {
  OBJ_RQ_NUL = -1, OBJ_RQ_NORMAL = 0, OBJ_RQ_STATUS = 1, OBJ_RQ_ENABLE = 2, OBJ_RQ_DISABLE = 3,
  OBJ_RQ_SELF_TEST = 4, OBJ_RQ_RESET = 5, OBJ_RQ_OVERRIDE = 6, OBJ_RQ_RELEASE = 7,
  OBJ_RQ_CLEAR_ALARM = 8
} object_request_t;
typedef enum {
  OCC_NUL = -1, OCC_OCCUPIED = 0, OCC_UNOCCUPIED = 1, OCC_BYPASS = 2, OCC_STANDBY = 3
} occupancy_t;
typedef enum {
  HVAC_NUL = -1, HVAC_AUTO = 0, HVAC_HEAT = 1, HVAC_COOL = 2, HVAC_FAN_ONLY = 3, HVAC_OFF = 4
} hvac_mode_t;
typedef enum {
  FILE_RQ_NUL = -1, FILE_RQ_OPEN_READ = 0, FILE_RQ_OPEN_WRITE = 1, FILE_RQ_CLOSE = 2,
  FILE_RQ_STATUS = 3, FILE_RQ_ABORT = 4
} file_request_t;
typedef enum {
  FILE_ST_NUL = -1, FILE_ST_OK = 0, FILE_ST_NO_FILE = 1, FILE_ST_BUSY = 2, FILE_ST_DENIED = 3,
  FILE_ST_FAILED = 4
} file_status_t;
typedef enum {
  ALARM_NUL = -1, ALARM_NONE = 0, ALARM_LOW_LIMIT = 1, ALARM_HIGH_LIMIT = 2, ALARM_FAULT = 3,
  ALARM_CLEARED = 4
} alarm_kind_t;
typedef enum {
  OVR_NUL = -1, OVR_HOLD = 0, OVR_DEFAULT = 1, OVR_OFF = 2, OVR_ON = 3
} override_behaviour_t;
typedef enum {
  NVCAT_NUL = -1, NVCAT_NONE = 0, NVCAT_SIGNED = 1, NVCAT_UNSIGNED = 2, NVCAT_FLOAT = 3,
  NVCAT_ENUM = 4, NVCAT_ARRAY = 5, NVCAT_STRUCT = 6, NVCAT_UNION = 7, NVCAT_BITFIELD = 8,
  NVCAT_S32 = 9
} type_category_t;
/* The types the compiler gives float and s32 values: four bytes, most significant first. */
typedef struct {
  unsigned char bytes[4];
} float_type;
typedef struct {
  unsigned char bytes[4];
} s32_type;

#pragma no_hidden
