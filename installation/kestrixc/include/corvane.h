/* corvane.h: the system header that the Kestrix C compiler reads before every model file.
   It declares, with prototypes, the firmware routines and types that the compiler looks up by
   name; it includes nothing, so that the header read after it is always modnvlen.h. */

/* On the chip char, short and int have 8 bits, long and pointers 16. A routine that the
   compiler calls for an I/O object takes the object's configuration bytes first, then what the
   call writes after the object. */

/* Message addresses, as the fields msg_out.dest_addr, msg_in.addr and resp_in.addr show them;
   applications name these, so they stand outside the hidden part. */
enum msg_addr_form {
  MSG_ADDR_NONE = 0,        /* the destination the message tag is bound to */
  MSG_ADDR_SUBNET_NODE = 1, /* one node of a subnet */
  MSG_ADDR_GROUP = 2,       /* every member of a group */
  MSG_ADDR_BROADCAST = 3,   /* every node of a subnet, or of the domain for subnet 0 */
  MSG_ADDR_UNIQUE_ID = 4    /* one node by its unique ID */
};

struct msg_node_addr {
  unsigned char subnet; /* 1 to 255 */
  unsigned char node;   /* 1 to 127 */
};

struct msg_group_addr {
  unsigned char group; /* group number */
  unsigned char size;  /* members, 0 for an unacknowledged group of any size */
};

struct msg_unique_addr {
  unsigned char subnet; /* the subnet the node is reached through */
  unsigned char id[6];  /* its unique ID */
};

union msg_addr_target {
  struct msg_node_addr node;     /* MSG_ADDR_SUBNET_NODE */
  struct msg_group_addr group;   /* MSG_ADDR_GROUP */
  unsigned char subnet;          /* MSG_ADDR_BROADCAST */
  struct msg_unique_addr unique; /* MSG_ADDR_UNIQUE_ID */
};

/* Where an outgoing message goes; written through msg_out.dest_addr. */
struct msg_out_addr {
  enum msg_addr_form form;
  unsigned char domain;   /* domain table index, 0 or 1 */
  unsigned char retries;  /* retries of an acknowledged message, repeats of a repeated one */
  unsigned char tx_timer; /* transmit timer, encoded */
  union msg_addr_target dest;
};

/* Where an incoming message came from and how it was addressed (msg_in.addr). */
struct msg_in_addr {
  enum msg_addr_form form;
  unsigned char domain;        /* domain table index it arrived on */
  struct msg_node_addr source; /* the sender */
  unsigned char group;         /* MSG_ADDR_GROUP: the group */
  unsigned char subnet;        /* MSG_ADDR_BROADCAST: the subnet */
};

/* Where a response came from (resp_in.addr). */
struct resp_in_addr {
  enum msg_addr_form form; /* how the request was addressed */
  unsigned char domain;
  struct msg_node_addr source; /* the responder */
  unsigned char member;        /* a group request: the responder's member number */
};

/* Interrupt tasks: the compiler writes this routine when the model has any; the application
   calls it with the interrupts to enable. */
extern void interrupt_control(unsigned char enable);

#pragma hidden


/* Number conversions and memory. */
extern unsigned long _bcd2bin(unsigned long bcd);
extern unsigned long _bin2bcd(unsigned long value);
extern void _memcpy(void *dest, const void *src, unsigned char count);
extern void _memcpy8(void *dest, const void *src, unsigned char count);
extern void _memcpy16(void *dest, const void *src, unsigned long count);
extern void _memset(void *dest, unsigned char value, unsigned char count);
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
extern void _nv_array_poll(unsigned char count_less_one, unsigned char first);
extern void _nv_array_update_request(unsigned char count_less_one, unsigned char first);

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

/* The fields of the message objects: a read calls the getter (with the index of an array
   field), a write the setter (index first, value last). */
extern void _msg_tag_set(int tag);
extern void _msg_code_set(unsigned short code);
extern void _msg_data_set(unsigned char index, unsigned short value);
extern void _msg_auth_set(unsigned short on);
extern void _msg_service_set(unsigned short service);
extern void _msg_priority_set(unsigned short priority_on);
extern struct msg_out_addr *_msg_out_addr_ptr(void);
extern unsigned short _msg_code_get(void);
extern unsigned short _msg_len_get(void);
extern unsigned short _msg_data_get(unsigned char index);
extern unsigned short _msg_auth_get(void);
extern unsigned short _msg_service_get(void);
extern unsigned short _msg_duplicate_get(void);
extern unsigned short _msg_rcvtx_get(void);
extern const struct msg_in_addr *_msg_in_addr_ptr(void);
extern void _resp_code_set(unsigned short code);
extern void _resp_data_set(unsigned char index, unsigned short value);
extern const struct resp_in_addr *_resp_in_addr_ptr(void);
/* memcpy to or from the data of a message object. */
extern void _msg_data_blockset(unsigned char count, const void *src, unsigned char offset);
extern void _resp_data_blockset(unsigned char count, const void *src, unsigned char offset);
extern void _msg_data_blockget(unsigned char count, void *dest, unsigned char offset);

/* Events of when clauses: each tells whether its event is pending. A message tag is given by
   its number (15 for any tag), a network-variable array by its element count less one and its
   first index. Network-variable indexes take a word: a Tarvo device has up to 4096. */
extern unsigned char _flush_completes(void);
extern unsigned char _io_changes(unsigned char slot, unsigned long value);
extern unsigned char _io_changes_by(unsigned char slot, unsigned long value, unsigned long step);
extern unsigned char _io_changes_to(unsigned char slot, unsigned long value, unsigned long target);
extern unsigned char _io_update_occurs(unsigned long value);
extern unsigned char _msg_arrives(void);
extern unsigned char _msg_code_arrives(unsigned char code);
extern unsigned char _msg_completes(unsigned char tag);
extern unsigned char _msg_fails(unsigned char tag);
extern unsigned char _msg_succeeds(unsigned char tag);
extern unsigned char _resp_arrives(unsigned char tag);
extern unsigned char _nv_update_completes(unsigned long index);
extern unsigned char _nv_update_fails(unsigned long index);
extern unsigned char _nv_update_occurs(unsigned long index);
extern unsigned char _nv_update_succeeds(unsigned long index);
extern unsigned char _nv_array_update_completes(unsigned long count_less_one, unsigned long first);
extern unsigned char _nv_array_update_fails(unsigned long count_less_one, unsigned long first);
extern unsigned char _nv_array_update_occurs(unsigned long count_less_one, unsigned long first);
extern unsigned char _nv_array_update_succeeds(unsigned long count_less_one, unsigned long first);
extern unsigned char _offline(void);
extern unsigned char _online(void);
extern unsigned char _wink(void);
extern unsigned char _timer_expires(unsigned char timer);
extern unsigned char _timer_expires_any(void);

/* I/O objects. */
extern unsigned long _io_input_value(void);
extern void _io_abort_clear(unsigned char object);
extern void _io_sci_baud(unsigned long setting);
extern unsigned char _io_sci_get_error(void);
extern void _io_scispi_abort(void);
extern void edgelog_setup_single(unsigned char timer_counter, unsigned long preload);

/* I/O objects: the routines of io_in and io_out, by model. */
extern unsigned char _bit_input(unsigned char pin);
extern unsigned char _bit_input_ext(unsigned char mask);
extern void _bit_output_lo1(unsigned char mask, unsigned char high);
extern void _bit_output_lo2(unsigned char mask, unsigned char high);
extern void _bit_output_hi(unsigned char mask, unsigned char high);
extern void _bit_output_ext(unsigned char mask, unsigned char high);
extern unsigned char _nibble_input(unsigned char pin);
extern void _nibble_output(unsigned char pin, unsigned char value);
extern unsigned char _byte_input(void);
extern void _byte_output(unsigned char value);
extern unsigned char _leveldetect_input(unsigned char pin);
extern void _touch_read(unsigned char pins, void *buffer, unsigned char count);
extern void _touch_write(unsigned char pins, const void *buffer, unsigned char count);
extern void ext_touch_read(unsigned char drive, unsigned char sense, void *buffer,
                           unsigned char count, unsigned char timing_a, unsigned char timing_b,
                           unsigned char timing_c);
extern void ext_touch_write(unsigned char drive, unsigned char sense, const void *buffer,
                            unsigned char count, unsigned char timing_a, unsigned char timing_b,
                            unsigned char timing_c);
extern unsigned char _wiegand_input(unsigned char pins, unsigned char clock_bit,
                                    unsigned char timeout_pin, void *buffer, unsigned char count);
extern unsigned long _bitshift_input(unsigned char pin, unsigned char bits);
extern void _bitshift_output(unsigned char pin, unsigned long value, unsigned char bits);
extern void _frequency_output(unsigned char timer_counter, unsigned long value);
extern void _triac_pulse_output(unsigned char timer_counter, unsigned long delay);
extern void _triac_level_output(unsigned char timer_counter, unsigned long delay);
extern void _triacStrOut(unsigned char timer_counter, unsigned long delay);
extern void _pulsewidth_output(unsigned char timer_counter, unsigned long width);
extern void _pulsecount_output(unsigned char timer_counter, unsigned long count);
extern void _oneshot_output(unsigned char timer_counter, unsigned long duration);
extern void burst_sequence_output(unsigned char timer_counter, const void *pattern,
                                  unsigned char count);
extern unsigned long _dualslope_input(unsigned char timer_counter, unsigned char pins,
                                      unsigned char levels);
extern unsigned long _period_input(unsigned char timer_counter);
extern unsigned long _totalize_input(unsigned char timer_counter);
extern signed long _quadrature_input(unsigned char timer_counter);
extern unsigned char _edgelog_input(unsigned long *buffer, unsigned char count);
extern unsigned char edgelog_input_single(unsigned char timer_counter, unsigned long *buffer,
                                          unsigned char count);
extern unsigned char _ir_input(unsigned char timer_counter, void *buffer, unsigned char bits);
extern void _kestrixwire_master(unsigned char select_pin, void *buffer, unsigned char count);
extern void _kestrixwire_inv_master(unsigned char select_pin, void *buffer, unsigned char count);
extern unsigned char _kestrixwire_slave(unsigned char timeout_pin, void *buffer,
                                        unsigned char count);
extern unsigned char _kestrixwire_inv_slave(unsigned char timeout_pin, void *buffer,
                                            unsigned char count);
extern unsigned char _serial_input(void *buffer, unsigned char count);
extern void _serial_output(const void *buffer, unsigned char count);
extern unsigned char _magcard_input(unsigned char timeout_pin, void *buffer);
extern unsigned char _magt1_input(unsigned char options, unsigned char timeout_pin, void *buffer);
extern unsigned char _magt2_input(unsigned char options, unsigned char timeout_pin, void *buffer);
extern unsigned char magx_input(unsigned char options, unsigned char timeout_pin, void *buffer,
                                unsigned char count);
extern unsigned char _i2c_read(void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2c_write(const void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2cs_read8(void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2cs_write8(const void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2cs_read0(void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2cs_write0(const void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2c_read8(void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2c_write8(const void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2c_read0(void *buffer, unsigned char address, unsigned char count);
extern unsigned char _i2c_write0(const void *buffer, unsigned char address, unsigned char count);
/* The stop-condition variants take the stop choice first. */
extern unsigned char _i2cs_read_opt8(unsigned char stop, void *buffer, unsigned char address,
                                     unsigned char count);
extern unsigned char _i2cs_write_opt8(unsigned char stop, const void *buffer,
                                      unsigned char address, unsigned char count);
extern unsigned char _i2cs_read_opt0(unsigned char stop, void *buffer, unsigned char address,
                                     unsigned char count);
extern unsigned char _i2cs_write_opt0(unsigned char stop, const void *buffer,
                                      unsigned char address, unsigned char count);
extern unsigned char _i2c_read_opt8(unsigned char stop, void *buffer, unsigned char address,
                                    unsigned char count);
extern unsigned char _i2c_write_opt8(unsigned char stop, const void *buffer,
                                     unsigned char address, unsigned char count);
extern unsigned char _i2c_read_opt0(unsigned char stop, void *buffer, unsigned char address,
                                    unsigned char count);
extern unsigned char _i2c_write_opt0(unsigned char stop, const void *buffer,
                                     unsigned char address, unsigned char count);
extern void _io_spi_set_buffer(void *buffer, unsigned char count);
extern unsigned char _muxbus_read(unsigned char address);
extern unsigned char _muxbus_reread(void);
extern void _muxbus_write(unsigned char address, unsigned char data);
extern void _muxbus_rewrite(unsigned char data);
extern void _parallel_input(void *transfer);
extern void _parallel_output(const void *transfer);

/* I/O objects: selection, direction, clocks and the other I/O built-ins. */
extern void _select_input_fn(unsigned char selection, unsigned char control);
extern void _io_direction_lo(unsigned char pins, unsigned char outputs);
extern void _io_direction_hi(unsigned char pins, unsigned char outputs);
extern void _io_set_clock(unsigned char setting);
extern void _io_set_clock_x2(unsigned char setting);
extern void _io_spi_clock(unsigned char setting);
extern void _io_change_init(unsigned char slot, unsigned long reference);
extern void _triacStrMax(unsigned char timer_counter, unsigned long count);
extern void _dualslope_start(unsigned char timer_counter, unsigned long control);
extern void _io_sci_set_buffer_in(void *buffer);
extern void _io_sci_set_buffer_out(const void *buffer);
extern unsigned char _io_scispi_input_ready(void);
extern unsigned char _io_scispi_output_ready(void);
extern unsigned char _parallel_input_ready(void);
extern unsigned char _parallel_output_ready(void);
extern void _parallel_output_request(void);

/* I/O objects: the initialisation the application runs when it starts. */
extern void _triacStrInit(unsigned char timer_counter, unsigned long divisor);
extern void _init_timer_counter1(unsigned char control_high, unsigned char control_low);
extern void _init_timer_counter2(unsigned char control_high, unsigned char control_low);
extern void _io_sci_parity(unsigned char parity);
extern void _init_baud(unsigned char code);
extern void _io_sci_init(unsigned char baud_low, unsigned char baud_high);
extern void _io_spi_init(unsigned char mode, unsigned char clock_bits);

/* Scheduler and touch interface. */
extern void _sleep(unsigned char flags);
extern unsigned char _touch_bit(unsigned char pin, unsigned char which);
extern unsigned char _touch_byte(unsigned char pin, unsigned char value);
extern unsigned char _touch_first(unsigned char pin, void *state);
extern unsigned char _touch_next(unsigned char pin, void *state);
extern unsigned char _touch_reset(unsigned char pin);
/* Touch objects with timing take their second pin byte next and their timing after the value. */
extern unsigned char ext_touch_bit(unsigned char drive, unsigned char sense, unsigned char which,
                                   unsigned char timing_a, unsigned char timing_b,
                                   unsigned char timing_c);
extern unsigned char ext_touch_byte(unsigned char drive, unsigned char sense, unsigned char value,
                                    unsigned char timing_a, unsigned char timing_b,
                                    unsigned char timing_c);
extern unsigned char ext_touch_first(unsigned char drive, unsigned char sense, void *state,
                                     unsigned char timing_a, unsigned char timing_b,
                                     unsigned char timing_c);
extern unsigned char ext_touch_next(unsigned char drive, unsigned char sense, void *state,
                                    unsigned char timing_a, unsigned char timing_b,
                                    unsigned char timing_c);
extern unsigned char ext_touch_reset(unsigned char drive, unsigned char sense);

/* Interrupts, as the routines the compiler writes for interrupt tasks call them. */
extern void io_set_isr(unsigned char enable, unsigned char conditions, unsigned char pins,
                       void (*dispatcher)(unsigned char pending));
extern void io_iperiod(unsigned char rate);
extern void io_itc_cond(unsigned char timer_counter, unsigned char control);
extern void io_itc_clear(unsigned char timer_counter);

/* The system variables' own functions; their names end in '_' here, which the compiler drops
   while this header is read (outside it the plain names are keywords). */
extern unsigned char input_is_new_(void);
extern unsigned long input_value_(void);
extern unsigned char msg_tag_index_(void);
extern signed char nv_array_index_(void);
extern unsigned char nv_in_index_(void);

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
