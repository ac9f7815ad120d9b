// Clock and multiplier lookups, the Uart words and the scheme searches.
#include "devdata/clocking_schemes.h"

#include <gtest/gtest.h>

#include "devdata/dxv_exception.h"

namespace {

/// Loads a ClockingSchemes element from text.
class ClockingTest : public ::testing::Test {
protected:
  // A failed ASSERT in here leaves only this helper, not the test that called it. result_ then
  // stays -1, so a test that needs the data has to check result_ itself.
  void Load(const char* xml) {
    ASSERT_TRUE(doc_.load_string(xml));
    result_ = schemes_.Load(doc_.document_element());
  }
  pugi::xml_document doc_;
  CClockingSchemes schemes_;
  int32_t result_ = -1;
};

// The data holds one special case per element. Value and Encoding differ (5 against 0.5), numbers
// are written both as "5" and "20000.0", and texts carry extra blanks. The second clock has almost
// nothing of its own, and the Id "x" stands between the schemes 5 and 7, so a search for 5 ends
// before it while a search for 7 has to pass it.
const char kSchemes[] =
    "<ClockingSchemes><ClockingScheme Id='5'><Algorithm>2</Algorithm><Clocks>"
    "<Clock Value='10000'><Display>10 MHz</Display><Description>ten</Description>"
    "<Encoding>5</Encoding><Multipliers>"
    "<Multiplier Value='5'><Display>1 / 2</Display><Description>m</Description>"
    "<Encoding>0.5</Encoding><Cpu>3</Cpu><Mac>0x4</Mac></Multiplier>"
    "<Multiplier Value='1.0'><Display>1</Display><Description>m</Description>"
    "<Encoding>1</Encoding></Multiplier>"
    "</Multipliers><Uart> yes </Uart></Clock>"
    "<Clock Value='20000.0'><Display>20 MHz</Display></Clock>"
    "</Clocks></ClockingScheme>"
    "<ClockingScheme Id='x'/><ClockingScheme Id='7'/></ClockingSchemes>";

TEST_F(ClockingTest, LooksUpClocksAndMultipliersIgnoringBlanksButNotCase) {
  Load(kSchemes);
  EXPECT_EQ(result_, 0);
  CClockingScheme* scheme = schemes_.Find(5);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(scheme->Algorithm(), 2);
  EXPECT_STREQ(scheme->Description(), "ten"); // taken from the first clock's element
  CClock* clock = nullptr;
  CMultiplier* multiplier = nullptr;
  // The arguments lack the blanks of the stored "10 MHz" and "1 / 2" and still match.
  EXPECT_TRUE(scheme->FindByDisplay("10MHz", "1/2", &clock, &multiplier));
  EXPECT_EQ(clock, scheme->Clocks()->FindByEncoding(" 5"));
  EXPECT_EQ(multiplier->Value(), 5.0);
  EXPECT_EQ(multiplier->Mac(), 4);
  EXPECT_EQ(scheme->Clocks()->FindByDisplay("10 mhz"), nullptr);
  EXPECT_EQ(scheme->Clocks()->FindByDisplay(nullptr), nullptr);
  EXPECT_TRUE(scheme->FindByEncoding("5", "1", &clock, &multiplier));
  EXPECT_EQ(multiplier->Value(), 1.0);
  // Values compare as numbers here: the stored text is "20000.0".
  EXPECT_EQ(scheme->Clocks()->Find(20000), (*scheme->Clocks())[1]);
  // clock still points to the first clock, set by FindByEncoding above; oValue keeps the text as
  // it was written.
  EXPECT_EQ(clock->Multipliers()->Find(5.0)->oValue, "5");
  EXPECT_THROW((*scheme->Clocks())[2], std::out_of_range);
}

TEST_F(ClockingTest, FindByValueSetsWhatItFound) {
  Load(kSchemes);
  // The address 1 is only a marker and is never dereferenced. It is neither null nor a real
  // object, so the checks below can tell an untouched output from one that was set or cleared.
  CClock* clock = reinterpret_cast<CClock*>(1);
  CMultiplier* multiplier = reinterpret_cast<CMultiplier*>(1);
  // A scheme id that no scheme has: the search meets the non-numeric Id "x" and throws.
  EXPECT_THROW(schemes_.FindByValue(4, 10000, 0.5, &clock, &multiplier), CDXVException);
  CClockingSchemes none;
  EXPECT_FALSE(none.FindByValue(5, 10000, 0.5, &clock, &multiplier));
  EXPECT_EQ(clock, reinterpret_cast<CClock*>(1));
  EXPECT_EQ(multiplier, reinterpret_cast<CMultiplier*>(1));
  // Scheme 5 and clock 10000 exist but no multiplier has the value 3. The search returns false,
  // yet clock is set and multiplier becomes null, so a non-null clock does not mean success.
  EXPECT_FALSE(schemes_.FindByValue(5, 10000, 3.0, &clock, &multiplier));
  EXPECT_EQ(clock, schemes_.Find(5)->Clocks()->Find(10000));
  EXPECT_EQ(multiplier, nullptr);
  // The multiplier is matched by its Value 5; its Encoding is 0.5.
  EXPECT_TRUE(schemes_.FindByValue(5, 10000, 5, &clock, &multiplier));
  // Every scheme visited before the match converts its Id.
  EXPECT_THROW(schemes_.Find(7), CDXVException);
}

TEST_F(ClockingTest, DefaultsAndNestedElements) {
  Load(kSchemes);
  CClock* second = (*schemes_.Find(5)->Clocks())[1];
  // No multipliers and no Encoding of its own: the default.
  EXPECT_STREQ(second->Encoding(), "5");
  EXPECT_TRUE(second->Uart());
  EXPECT_EQ(second->CycleDivider(), 1.0);
  // The multiplier with Value 1.0 has no Cpu element. Reading it throws, where a missing Encoding
  // or CycleDivider yields a default.
  CMultiplier* noCpu = (*(*schemes_.Find(5)->Clocks())[0]->Multipliers())[1];
  EXPECT_THROW(noCpu->Cpu(), CDXVException);
  // A clock without its own Encoding takes the first multiplier's.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<Clock Value='1'><Multipliers><Multiplier Value='1'>"
                              "<Encoding>0.25</Encoding></Multiplier></Multipliers></Clock>"));
  CClock clock;
  clock.Load(doc.document_element());
  EXPECT_STREQ(clock.Encoding(), "0.25");
}

TEST(Clock, UartReadsItsWords) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"1", true},  {"TRUE", true}, {"yes", true},    {" Yes ", true}, {"True", true},
               {"0", false}, {" 0 ", false}, {"false", false}, {"No", false}};
  for (const Case& c : cases) {
    CClock clock;
    clock.oUart = c.text;
    EXPECT_EQ(clock.Uart(), c.value) << c.text;
  }
  // An empty text is not taken as false, and "01" is not read as the number 1: the whole word has
  // to match.
  for (const char* text : {"maybe", "", "01", "on"}) {
    CClock clock;
    clock.oUart = text;
    try {
      clock.Uart();
      // Reached only if nothing was thrown. ADD_FAILURE records this and lets the loop go on to
      // the next word.
      ADD_FAILURE() << text;
    } catch (CDXVException& e) {
      EXPECT_EQ(e.GetCode(), 132);
      EXPECT_EQ(e.GetText(), std::string("Unrecognized boolean constant '") + text + "' [DXV#132]");
    }
  }
}

TEST(Multipliers, DuplicateValuesAreRefused) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<Multipliers><Multiplier Value='1'/><Multiplier Value='1'/>"
                              "<Multiplier Value='1.0'/></Multipliers>"));
  CMultipliers m;
  // The second "1" is refused and reported in the result, but loading goes on: the third item,
  // "1.0", is still added.
  EXPECT_EQ(m.Load(doc.document_element()), XML_E_ITEM_REFUSED);
  EXPECT_EQ(m.Count(), 2); // keys compare as text: 1 and 1.0 differ
  // Find compares numbers, so both kept items equal 1.0 and the first one is returned.
  EXPECT_EQ(m.Find(1.0), m[0]);
}

} // namespace
