// The installation's system headers: they compile in both interface modes without a message,
// and declare, with a prototype, every routine that the compiler calls by name.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "modcomp/lex/tokens.h"
#include "modcomp/tests/token_fixture.h"

namespace modcomp_test {
namespace {

constexpr int kAny = -1; // the call's arguments are those the model writes

/// A routine the compiler names, with the number of arguments it always passes.
struct Routine {
  const char* name;
  int parameters;
};

const Routine kRoutines[] = {
    // Built-in functions: the routine table (ids 0 to 73), whose calls pass the built-in's own
    // arguments unless the rule of the id makes them.
    {"_bcd2bin", kAny},
    {"_bin2bcd", kAny},
    {"_memcpy8", 3},
    {"_fblock_director", kAny},
    {"get_nv_length", 1},
    {"_io_input_value", 0},
    {"edgelog_setup_single", 2},
    {"_io_abort_clear", 1},
    {"_io_sci_baud", 1},
    {"_memset8", 3},
    {"_msg_alloc", kAny},
    {"_msg_alloc_priority", kAny},
    {"_msg_cancel", kAny},
    {"_msg_free", kAny},
    {"_msg_receive", kAny},
    {"_msg_send", kAny},
    {"_resp_alloc", kAny},
    {"_resp_cancel", kAny},
    {"_resp_free", kAny},
    {"_resp_receive", kAny},
    {"_resp_send", kAny},
    {"_io_scispi_abort", 0},
    {"_io_sci_get_error", 0},
    {"set_nv_length", 2},
    {"_sleep", 1},
    {"_touch_bit", 2},
    {"_touch_byte", 2},
    {"_touch_first", 2},
    {"_touch_next", 2},
    {"_touch_reset", 1},
    // The other routines of the built-in functions' rules.
    {"get_current_nv_length", 1},
    {"_bound_mt", 1},
    {"_bound_nv", 1},
    {"ext_touch_bit", 6},
    {"ext_touch_byte", 6},
    {"ext_touch_first", 6},
    {"ext_touch_next", 6},
    {"ext_touch_reset", 2},
    {"_parallel_input_ready", 0},
    {"_parallel_output_ready", 0},
    {"_io_scispi_input_ready", 0},
    {"_io_scispi_output_ready", 0},
    {"_dualslope_start", 2},
    {"_io_sci_set_buffer_in", 1},
    {"_io_sci_set_buffer_out", 1},
    {"_parallel_output_request", 0},
    {"_memset16", 3},
    {"_memset", 3},
    {"_memcpy16", 3},
    {"_memcpy", 3},
    {"_msg_data_blockset", 3},
    {"_resp_data_blockset", 3},
    {"_msg_data_blockget", 3},
    {"_nv_update_request_all", 0},
    {"_nv_poll_all", 0},
    {"_nv_update_request", 1},
    {"_nv_poll", 1},
    {"_nv_array_update_request", 2},
    {"_nv_array_poll", 2},
    // The message objects' fields: getters take an array field's index, setters the index and
    // the value; the address fields dereference what their routine returns.
    {"_msg_tag_set", 1},
    {"_msg_code_set", 1},
    {"_msg_data_set", 2},
    {"_msg_auth_set", 1},
    {"_msg_service_set", 1},
    {"_msg_priority_set", 1},
    {"_msg_out_addr_ptr", 0},
    {"_msg_code_get", 0},
    {"_msg_len_get", 0},
    {"_msg_data_get", 1},
    {"_msg_auth_get", 0},
    {"_msg_service_get", 0},
    {"_msg_duplicate_get", 0},
    {"_msg_rcvtx_get", 0},
    {"_msg_in_addr_ptr", 0},
    {"_resp_code_set", 1},
    {"_resp_data_set", 2},
    {"_resp_in_addr_ptr", 0},
    // The system variables' own functions, declared with a trailing '_'.
    {"input_is_new", 0},
    {"input_value", 0},
    {"msg_tag_index", 0},
    {"nv_array_index", 0},
    {"nv_in_index", 0},
    // Events of when clauses.
    {"_flush_completes", 0},
    {"_io_changes", 2},
    {"_io_changes_by", 3},
    {"_io_changes_to", 3},
    {"_io_update_occurs", 1},
    {"_msg_arrives", 0},
    {"_msg_code_arrives", 1},
    {"_msg_completes", 1},
    {"_msg_fails", 1},
    {"_msg_succeeds", 1},
    {"_nv_update_completes", 1},
    {"_nv_array_update_completes", 2},
    {"_nv_update_fails", 1},
    {"_nv_array_update_fails", 2},
    {"_nv_update_occurs", 1},
    {"_nv_array_update_occurs", 2},
    {"_nv_update_succeeds", 1},
    {"_nv_array_update_succeeds", 2},
    {"_offline", 0},
    {"_online", 0},
    {"_wink", 0},
    {"_resp_arrives", 1},
    {"_timer_expires_any", 0},
    {"_timer_expires", 1},
    // I/O objects: the routines of the I/O model table, which take the object's configuration
    // bytes and what the call writes after the object.
    {"_bit_input", kAny},
    {"_nibble_input", kAny},
    {"_nibble_output", kAny},
    {"_byte_input", kAny},
    {"_byte_output", kAny},
    {"_leveldetect_input", kAny},
    {"_touch_read", kAny},
    {"_touch_write", kAny},
    {"ext_touch_read", kAny},
    {"ext_touch_write", kAny},
    {"_wiegand_input", kAny},
    {"_bitshift_input", kAny},
    {"_bitshift_output", kAny},
    {"_frequency_output", kAny},
    {"_triac_pulse_output", kAny},
    {"_triac_level_output", kAny},
    {"_triacStrOut", kAny},
    {"_pulsewidth_output", kAny},
    {"_pulsecount_output", kAny},
    {"_oneshot_output", kAny},
    {"burst_sequence_output", kAny},
    {"_dualslope_input", kAny},
    {"_period_input", kAny},
    {"_totalize_input", kAny},
    {"_quadrature_input", kAny},
    {"_edgelog_input", kAny},
    {"edgelog_input_single", kAny},
    {"_ir_input", kAny},
    {"_kestrixwire_master", kAny},
    {"_kestrixwire_slave", kAny},
    {"_serial_input", kAny},
    {"_serial_output", kAny},
    {"_magcard_input", kAny},
    {"_magt1_input", kAny},
    {"magx_input", kAny},
    {"_i2cs_read8", kAny},
    {"_i2cs_write8", kAny},
    {"_i2cs_read_opt8", kAny},
    {"_i2cs_write_opt8", kAny},
    {"_i2cs_read0", kAny},
    {"_i2cs_write0", kAny},
    {"_i2cs_read_opt0", kAny},
    {"_i2cs_write_opt0", kAny},
    {"_i2c_read8", kAny},
    {"_i2c_write8", kAny},
    {"_i2c_read_opt8", kAny},
    {"_i2c_write_opt8", kAny},
    {"_i2c_read0", kAny},
    {"_i2c_write0", kAny},
    {"_i2c_read_opt0", kAny},
    {"_i2c_write_opt0", kAny},
    {"_io_spi_set_buffer", kAny},
    {"_muxbus_read", kAny},
    {"_muxbus_write", kAny},
    {"_parallel_input", kAny},
    {"_parallel_output", kAny},
    // I/O objects: the routines the allocation, the initialisation and the I/O calls choose.
    {"_bit_input_ext", kAny},
    {"_bit_output_lo1", kAny},
    {"_bit_output_lo2", kAny},
    {"_bit_output_hi", kAny},
    {"_bit_output_ext", 2},
    {"_kestrixwire_inv_master", kAny},
    {"_kestrixwire_inv_slave", kAny},
    {"_magt2_input", kAny},
    {"_i2c_read", kAny},
    {"_i2c_write", kAny},
    {"_muxbus_reread", 0},
    {"_muxbus_rewrite", 1},
    {"_select_input_fn", 2},
    {"_io_direction_lo", 2},
    {"_io_direction_hi", 2},
    {"_io_set_clock", 1},
    {"_io_set_clock_x2", 1},
    {"_io_spi_clock", 1},
    {"_io_change_init", kAny},
    {"_triacStrMax", 2},
    {"_triacStrInit", 2},
    {"_init_timer_counter1", 2},
    {"_init_timer_counter2", 2},
    {"_io_sci_parity", 1},
    {"_init_baud", 1},
    {"_io_sci_init", 2},
    {"_io_spi_init", 2},
    // Interrupt tasks: what the written routines push for the firmware, and what the
    // application calls.
    {"io_set_isr", 4},
    {"io_iperiod", 1},
    {"io_itc_cond", 2},
    {"io_itc_clear", 1},
    {"interrupt_control", 1},
    // The application's own length of a changeable network variable, in modnvlen.h.
    {"get_nv_length_override", 1},
};

/// A function declared at file level of the system headers.
struct Declared {
  int parameters = 0;     // 0 for "(void)"
  bool emptyList = false; // "()": no prototype
  std::string returns;    // the tokens before the name, joined by blanks
  int count = 0;          // declarations of the name
};

class SystemHeaderTest : public TokenTest {
protected:
  /// The functions the two headers declare, and the structure tags they define, from the
  /// token stream the compiler reads.
  void Collect() {
    keepSystemHeaders_ = true;
    TokenRun run = Read("");
    ASSERT_EQ(run.messages, "") << CapturedText();
    std::vector<std::vector<std::string>> tokens;
    for (const std::string& line : run.lines)
      tokens.push_back(Fields(line));
    int braces = 0;
    size_t start = 0; // first token of the current declaration
    for (size_t i = 0; i < tokens.size(); ++i) {
      int code = std::stoi(tokens[i][0]);
      const std::string& text = tokens[i][1];
      if (code == TK_LBRACE && braces++ == 0 && i >= 2 && tokens[i - 2][1] == "struct")
        tags_.insert(tokens[i - 1][1]);
      if (code == TK_RBRACE)
        --braces;
      if (braces == 0 && (code == TK_SEMI || code == TK_RBRACE))
        start = i + 1;
      bool named = code == TK_IDENTIFIER || code == TK_TYPENAME;
      if (braces != 0 || !named || i + 1 >= tokens.size() ||
          std::stoi(tokens[i + 1][0]) != TK_LPAREN)
        continue;
      Declared& d = functions_[text];
      ++d.count;
      for (size_t j = start; j < i; ++j)
        d.returns += (d.returns.empty() ? "" : " ") + tokens[j][1];
      // The parameter list, to its closing parenthesis: commas at its own level part it.
      int depth = 0, commas = 0;
      size_t first = i + 2, j = i + 1;
      for (; j < tokens.size(); ++j) {
        int c = std::stoi(tokens[j][0]);
        depth += c == TK_LPAREN ? 1 : c == TK_RPAREN ? -1 : 0;
        commas += c == TK_COMMA && depth == 1;
        if (depth == 0)
          break;
      }
      d.emptyList = j == first;
      bool onlyVoid = j == first + 1 && tokens[first][1] == "void";
      d.parameters = d.emptyList || onlyVoid ? 0 : commas + 1;
      i = j;
    }
  }

  std::map<std::string, Declared> functions_;
  std::set<std::string> tags_;
};

TEST_F(SystemHeaderTest, DeclaresEveryRoutineTheCompilerCallsByNameWithAPrototype) {
  Collect();
  for (const Routine& r : kRoutines) {
    auto found = functions_.find(r.name);
    if (found == functions_.end()) {
      ADD_FAILURE() << r.name << " is not declared";
      continue;
    }
    const Declared& d = found->second;
    EXPECT_EQ(d.count, 1) << r.name;
    if (r.parameters != kAny) {
      EXPECT_EQ(d.parameters, r.parameters) << r.name;
    }
  }
  for (const auto& [name, d] : functions_)
    EXPECT_FALSE(d.emptyList) << name << " is declared without a prototype; write (void)";
}

TEST_F(SystemHeaderTest, TheAddressFieldsRoutinesReturnTheHeadersAddressStructures) {
  Collect();
  const std::pair<const char*, const char*> kAddresses[] = {
      {"_msg_out_addr_ptr", "extern struct msg_out_addr *"},
      {"_msg_in_addr_ptr", "extern const struct msg_in_addr *"},
      {"_resp_in_addr_ptr", "extern const struct resp_in_addr *"},
  };
  for (const auto& [routine, returns] : kAddresses) {
    EXPECT_EQ(functions_[routine].returns, returns) << routine;
    std::string tag = std::string(returns).substr(std::string(returns).find("struct ") + 7);
    tag.erase(tag.find(' '));
    EXPECT_TRUE(tags_.count(tag)) << "struct " << tag << " is not defined";
  }
}

class SystemHeaderModeTest : public TokenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SystemHeaderModeTest, ACompileReadsTheSystemHeadersWithoutAMessage) {
  ASSERT_EQ(MdcSetOptionString(OPT_MODE, GetParam()), 0);
  ASSERT_TRUE(InInterfaceMode());
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path(""));
  std::ofstream("dev.kx") << "";
  int result = KestrixCCompiler("dev.kx");
  std::filesystem::current_path(previous);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(CapturedPieces().empty()) << CapturedText();
}

INSTANTIATE_TEST_SUITE_P(InterfaceModes, SystemHeaderModeTest, ::testing::Values("F", "Sf"));

} // namespace
} // namespace modcomp_test
