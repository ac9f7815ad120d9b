// Folders, collections and documents: the walks, their result codes and the file layout.
#include "devdata/xml_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "devdata/dxv_exception.h"
#include "devdata/tests/test_support.h"

namespace {

using devdata_test::ReadFile;
using devdata_test::TempFolder;

// A small document: items keyed by an attribute, each with an element and a nested folder.
struct Detail : CXMLFolder {
  // The tag is set first, then Init is called by its qualified name, because a virtual call in a
  // constructor does not reach a further derived class anyway.
  Detail() {
    PutTag("Detail");
    Detail::Init();
  }
  void Init() override {
    oDepth.Init("Depth", "1");
    pushMembers();
  }
  // Registers the fields by address, so the list belongs to this one object. The order given here
  // is the order in which they are saved.
  void pushMembers() override { SetMembers({&oDepth}); }
  CXMLElement oDepth;
};

struct Item : CXMLFolder {
  Item() {
    PutTag("Item");
    Item::Init();
  }
  void Init() override {
    oName.Init("Name", "Unassigned");
    oFlag.Init("Flag", false);
    oValue.Init("Value", "Unassigned");
    pushMembers();
  }
  // oName and oFlag are attributes and end up in the opening tag, while oValue and oDetail become
  // child elements. oDetail has already been set up by its own constructor, so Init leaves it
  // alone.
  void pushMembers() override { SetMembers({&oName, &oFlag, &oValue, &oDetail}); }
  // Gives the collection the text that identifies this item.
  std::string Key() const override { return oName; }
  CXMLAttribute oName;
  CXMLBoolAttribute oFlag;
  CXMLElement oValue;
  Detail oDetail;
};

// The base is a parameter so that the same items can be tested in the plain collection and in the
// one that can ignore keys. Since the base depends on the parameter, its members have to be
// reached through this.
template <class Base> struct Items : Base {
  Items() { this->setTags("Items", "Item", "Name"); }
  Item* Add(const char* name) {
    // A refused name gives null, which the cast keeps; the name is therefore stored only for an
    // item that was accepted.
    auto* item = static_cast<Item*>(this->AddCollectionItem(name));
    if (item)
      item->oName = name;
    return item;
  }
  // The cast holds because NewFolder makes nothing but Item objects. An index outside the
  // collection throws.
  Item* At(int i) const { return static_cast<Item*>((*this)[i]); }

protected:
  // The collection knows only its base folder type; this is where it gets the concrete one.
  CXMLFolder* NewFolder() override { return new Item; }
};

struct Doc : CXMLTopLevelFolder {
  Doc() {
    PutTag("TestDoc");
    CXMLPersistent::operator=("TestDoc");
    Doc::Init();
  }
  // Default construction registers the copy's own members first; only then are the values of the
  // source assigned to them.
  Doc(const Doc& other) : Doc() { AssignFrom(other); }
  void Init() override {
    oContents.Init();
    oContents.oFormat = 1;
    oTitle.Init("Title", "none");
    pushMembers();
  }
  // The collection stands last on purpose: its result becomes the result of the whole load, and
  // several tests below rely on that.
  void pushMembers() override { SetMembers({&oContents, &oTitle, &oItems}); }
  CXMLElement oTitle;
  Items<CXMLCollectionFolder> oItems;
};

// The creation date differs from run to run, so its digits are masked before a file is compared
// with the fixed text.
std::string MaskDate(std::string text) {
  return std::regex_replace(text, std::regex("CreationDate=\"[0-9]+\""), "CreationDate=\"T\"");
}

// The exact layout of a saved Sample: one tab for each level, attributes in the opening tag,
// booleans as TRUE or FALSE, and markup in a text escaped. Values still at their default are
// written too, such as the Depth of 1 in the first item.
const char kSaved[] = "<?xml version='1.0' encoding='UTF-8' ?>\n"
                      "<TestDoc>\n"
                      "\t<Contents MajorVersion=\"0\" MinorVersion=\"0\" CreationDate=\"T\" "
                      "Format=\"1\" Content=\"0\">\n"
                      "\t\t<FileDescription>Empty File Description</FileDescription>\n"
                      "\t\t<UpgradeStatus>0</UpgradeStatus>\n"
                      "\t</Contents>\n"
                      "\t<Title>a &lt;b&gt;</Title>\n"
                      "\t<Items>\n"
                      "\t\t<Item Name=\"one\" Flag=\"TRUE\">\n"
                      "\t\t\t<Value>1</Value>\n"
                      "\t\t\t<Detail>\n"
                      "\t\t\t\t<Depth>1</Depth>\n"
                      "\t\t\t</Detail>\n"
                      "\t\t</Item>\n"
                      "\t\t<Item Name=\"two\" Flag=\"FALSE\">\n"
                      "\t\t\t<Value>2</Value>\n"
                      "\t\t\t<Detail>\n"
                      "\t\t\t\t<Depth>7</Depth>\n"
                      "\t\t\t</Detail>\n"
                      "\t\t</Item>\n"
                      "\t</Items>\n"
                      "</TestDoc>\n";

// Its values and kSaved have to be changed together. Numbers are assigned as such and kept as
// text, so 7 becomes "7"; the second item leaves its flag at the default.
Doc Sample() {
  Doc doc;
  doc.oTitle = "a <b>";
  Item* one = doc.oItems.Add("one");
  one->oFlag = true;
  one->oValue = 1;
  Item* two = doc.oItems.Add("two");
  two->oValue = 2;
  two->oDetail.oDepth = 7;
  return doc;
}

TEST(XMLFolder, SavesEveryMemberOnItsOwnIndentedLineAndLoadsItBack) {
  TempFolder tmp;
  Doc doc = Sample();
  EXPECT_TRUE(doc.GetModified());
  std::string path = tmp / "deep/er/doc.xml"; // the folders do not exist yet
  ASSERT_EQ(doc.SaveToFile(path.c_str()), 0);
  // A successful save clears the mark, as does a load; the values read from a file do not count as
  // changes.
  EXPECT_FALSE(doc.GetModified());
  EXPECT_EQ(MaskDate(ReadFile(path)), kSaved);

  Doc back;
  ASSERT_EQ(back.LoadFromFile(path.c_str()), 0);
  EXPECT_FALSE(back.GetModified());
  EXPECT_EQ(back.oTitle, "a <b>");
  ASSERT_EQ(back.oItems.Count(), 2);
  EXPECT_EQ(back.oItems.At(0)->oName, "one");
  EXPECT_EQ(static_cast<int>(back.oItems.At(0)->oFlag), 1);
  EXPECT_EQ(back.oItems.At(1)->oDetail.oDepth, "7");
  // The date comes from the file: a load must not stamp the document with a new one.
  EXPECT_EQ(back.oContents.oCreationDate, doc.oContents.oCreationDate);
  // The change is made three levels below the document, which still has to report it.
  back.oItems.At(1)->oDetail.oDepth = 8;
  EXPECT_TRUE(back.GetModified());
  // The remembered name lets a save go without a path.
  ASSERT_EQ(back.SaveToFile(""), 0);
  Doc again;
  ASSERT_EQ(again.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(again.oItems.At(1)->oDetail.oDepth, "8");
}

TEST(XMLFolder, CopyCopiesMembersAndItems) {
  Doc doc = Sample();
  Doc copy(doc);
  ASSERT_EQ(copy.oItems.Count(), 2);
  // The copy has items of its own; if it shared them with the source, this change would show up in
  // it.
  doc.oItems.At(0)->oValue = "changed";
  EXPECT_EQ(copy.oItems.At(0)->oValue, "1");
  EXPECT_EQ(copy.oItems.At(1)->oDetail.oDepth, "7");
  EXPECT_EQ(copy.oTitle, "a <b>");
}

TEST(XMLFolder, FileLevelResults) {
  TempFolder tmp;
  // The root tag matches in any letter case, so "testdoc" loads. A missing Title gives 0 as well,
  // since a later member decides the result. Refused items do not stop the load, but they do show
  // in the result.
  struct Case {
    const char* text;
    int32_t result;
  } cases[] = {
      {"<testdoc><Title>t</Title><Items><Item Name=\"a\"/></Items></testdoc>", 0},
      {"<Other><Title>t</Title></Other>", XML_E_WRONG_ROOT},
      {"<TestDoc><Title>t</Title><Items>", XML_E_PARSE},
      {"not xml at all", XML_E_PARSE},
      {"", XML_E_PARSE},
      {"<TestDoc><Title>t</Title><Items/></TestDoc>", XML_COLLECTION_EMPTY},
      {"<TestDoc><Title>t</Title></TestDoc>", 0}, // a missing collection is skipped
      {"<TestDoc><Items><Item Name=\"a\"/></Items></TestDoc>", 0},
      {"<TestDoc><Items><Item Name=\"a\"/><Item Name=\"a\"/><Item Name=\"\"/><Item/>"
       "<Item Name=\"b\"/></Items></TestDoc>",
       XML_E_ITEM_REFUSED},
  };
  for (const Case& c : cases) {
    std::string path = tmp.Write("case.xml", c.text);
    Doc doc;
    EXPECT_EQ(doc.LoadFromFile(path.c_str()), c.result) << c.text;
    // Holds for every row: even a load that fails leaves the document unmarked.
    EXPECT_FALSE(doc.GetModified());
    // With the wrong root nothing is taken over, although the file does have a Title.
    if (c.result == XML_E_WRONG_ROOT) {
      EXPECT_EQ(doc.oTitle, "none");
    }
  }
  Doc doc;
  // Index 8 is the row with the duplicates; a row inserted before it would shift this.
  std::string path = tmp.Write("dup.xml", cases[8].text);
  doc.LoadFromFile(path.c_str());
  ASSERT_EQ(doc.oItems.Count(), 2); // "a" and "b"; the duplicate, the empty and the unnamed go
  EXPECT_EQ(doc.oItems.At(1)->oName, "b");
  EXPECT_EQ(doc.LoadFromFile((tmp / "missing.xml").c_str()), XML_E_FILE_NOT_FOUND);
  // A folder is treated like a file that does not exist.
  EXPECT_EQ(doc.LoadFromFile(tmp.Path().c_str()), XML_E_FILE_NOT_FOUND);
  // A new document has neither been loaded nor saved, so there is no remembered name to fall back
  // on.
  EXPECT_EQ(Doc().SaveToFile(""), XML_E_NO_SAVE_NAME);
  EXPECT_EQ(Doc().LoadFromFile(""), XML_E_NO_LOAD_NAME);
}

TEST(XMLFolder, LoadTakesTheFirstElementOfATagAtAnyDepth) {
  TempFolder tmp;
  // The first item has no Value of its own: it takes its Detail's nested one.
  std::string path = tmp.Write(
      "d.xml", "<TestDoc><Items><Item Name=\"a\"><Detail><Value>inner</Value><x><Depth>3</Depth>"
               "</x></Detail></Item></Items></TestDoc>");
  Doc doc;
  EXPECT_EQ(doc.LoadFromFile(path.c_str()), 0);
  // The search for Value goes below the item's own children. A tag that is used again at a deeper
  // level can therefore fill the outer field when the outer element is missing.
  EXPECT_EQ(doc.oItems.At(0)->oValue, "inner");
  EXPECT_EQ(doc.oItems.At(0)->oDetail.oDepth, "3");
  // The document's last member is the collection; a missing title shows only in the header's
  // own result.
  EXPECT_EQ(doc.oTitle, "none");
}

TEST(XMLFolder, SaveRefusesToOverwriteWhenAskedAndLeavesTheFile) {
  TempFolder tmp;
  std::string path = tmp.Write("doc.xml", "keep");
  Doc doc = Sample();
  // The last argument forbids replacing an existing file. Nothing was saved, so the document stays
  // marked as modified.
  EXPECT_EQ(doc.SaveToFile(path.c_str(), nullptr, false), XML_E_FILE_EXISTS);
  EXPECT_EQ(ReadFile(path), "keep");
  EXPECT_TRUE(doc.GetModified());
  // A path that names a folder cannot be replaced: an error, and nothing left behind.
  std::filesystem::create_directories(tmp / "dir.xml");
  EXPECT_EQ(doc.SaveToFile((tmp / "dir.xml").c_str()), XML_E_SAVE_FAILED);
  // Only doc.xml and the folder dir.xml may be left; a temporary file forgotten by the failed save
  // would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(XMLFolder, SaveReplacesTheFileInsteadOfRewritingIt) {
  // A second name for the old file keeps the old text: the save wrote a new file and renamed
  // it over the old name, so a failure half way could never have left a truncated document.
  TempFolder tmp;
  std::string path = tmp.Write("doc.xml", "<TestDoc/>");
  std::filesystem::create_hard_link(path, tmp / "old.xml");
  Doc doc = Sample();
  ASSERT_EQ(doc.SaveToFile(path.c_str()), 0);
  EXPECT_EQ(ReadFile(tmp / "old.xml"), "<TestDoc/>");
  EXPECT_EQ(MaskDate(ReadFile(path)), kSaved);
}

TEST(XMLFolder, RelativePathsResolveAgainstTheBaseFolder) {
  TempFolder tmp;
  Doc doc = Sample();
  ASSERT_EQ(doc.SaveToFile("sub/rel.xml", tmp.Path().c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(tmp / "sub/rel.xml"));
  Doc back;
  // The backslash works as a separator on loading, although the file was saved with a slash.
  EXPECT_EQ(back.LoadFromFile("sub\\rel.xml", tmp.Path().c_str()), 0);
  EXPECT_EQ(back.oItems.Count(), 2);
}

TEST(XMLFolder, LoadsADocumentOfALegacyEncodingAsUTF8) {
  TempFolder tmp;
  // 0xE9 and 0x80 are e acute and the euro sign in windows-1252.
  std::string path = tmp.Write("legacy.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                                             "<TestDoc><Title>Caf\xE9 \x80 10</Title></TestDoc>");
  Doc doc;
  ASSERT_EQ(doc.LoadFromFile(path.c_str()), 0);
  // In UTF-8 the single byte 0xE9 becomes C3 A9, and 0x80 becomes E2 82 AC.
  EXPECT_EQ(doc.oTitle, "Caf\xC3\xA9 \xE2\x82\xAC 10");
  // An encoding there is no converter for is no document that can be read.
  path = tmp.Write("unknown.xml", "<?xml version='1.0' encoding='x-no-such-code'?>\n"
                                  "<TestDoc><Title>t</Title></TestDoc>");
  Doc other;
  EXPECT_EQ(other.LoadFromFile(path.c_str()), XML_E_PARSE);
  EXPECT_EQ(other.oTitle, "none");
}

TEST(XMLFolder, SavesOnlyWhatXMLCanHold) {
  TempFolder tmp;
  // XML 1.0 allows no control characters below 0x20 except tab and the two line end characters,
  // not even escaped. A lone 0xE9 begins a UTF-8 sequence that is never completed.
  const struct {
    const char* name;
    std::function<void(Doc&)> set;
  } refused[] = {
      {"a control character in an element", [](Doc& d) { d.oTitle = "a\x01b"; }},
      {"a control character in an attribute", [](Doc& d) { d.oItems.Add("x\x1f"); }},
      {"bytes that are not UTF-8", [](Doc& d) { d.oTitle = "caf\xE9"; }},
  };
  std::string path = tmp / "doc.xml";
  for (const auto& c : refused) {
    Doc doc = Sample();
    c.set(doc);
    EXPECT_EQ(doc.SaveToFile(path.c_str()), XML_E_SAVE_FAILED) << c.name;
    // The path is the same in every round, so this also shows that no earlier round left a file
    // there.
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    EXPECT_TRUE(doc.GetModified());
  }
  // Blanks alone, tabs and line ends are texts of XML, and read back as they were saved.
  Doc doc = Sample();
  // Many parsers drop a text made of blanks alone by default; then the title would not come back
  // as saved.
  doc.oTitle = "   ";
  doc.oItems.At(0)->oValue = "\t";
  doc.oItems.At(1)->oName = "two  ";
  ASSERT_EQ(doc.SaveToFile(path.c_str()), 0);
  Doc back;
  ASSERT_EQ(back.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(back.oTitle, "   ");
  EXPECT_EQ(back.oItems.At(0)->oValue, "\t");
  EXPECT_EQ(back.oItems.At(1)->oName, "two  ");
}

TEST(XMLFolder, SaveKeepsAReadOnlyDocumentAndWritesThroughALink) {
  TempFolder tmp;
  // On POSIX systems a rename needs rights on the folder and not on the file, so replacing a
  // read-only file by renaming would succeed. Saving must respect the file's own rights to give
  // this failure.
  std::string locked = tmp.Write("locked.xml", "<TestDoc/>");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
  Doc doc = Sample();
  EXPECT_EQ(doc.SaveToFile(locked.c_str()), XML_E_SAVE_FAILED);
  EXPECT_EQ(ReadFile(locked), "<TestDoc/>");
  EXPECT_TRUE(doc.GetModified());

  std::string real = tmp.Write("data/real.xml", "<TestDoc/>");
  // Gives the file rights that a newly made file need not have, so that the check at the end can
  // tell whether they were carried over.
  std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  std::string link = tmp / "link.xml";
  // The target is relative and counts from the folder of the link, not from the working directory.
  std::filesystem::create_symlink("data/real.xml", link);
  ASSERT_EQ(doc.SaveToFile(link.c_str()), 0);
  // Renaming onto the link's own path would put a plain file in its place; the new text has to go
  // to the file behind it.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(MaskDate(ReadFile(real)), kSaved);
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the file keeps its own rights";
}

TEST(XMLFolder, ADocumentFoundInAnotherCaseIsSavedBackToThatFile) {
  TempFolder tmp;
  std::string real = tmp.Write("Doc.XML", "<TestDoc><Title>old</Title></TestDoc>");
  Doc doc;
  // The load finds Doc.XML although the name is given in lower case. The file has no Items element
  // at all, so the missing collection is skipped and the result is 0.
  ASSERT_EQ(doc.LoadFromFile((tmp / "doc.xml").c_str()), 0);
  doc.oTitle = "new";
  ASSERT_EQ(doc.SaveToFile(""), 0);
  // Where letter case counts, saving under the requested name would have made a second file beside
  // the first.
  EXPECT_FALSE(std::filesystem::exists(tmp / "doc.xml"));
  Doc back;
  // The save wrote an Items element without items, so the same document now reports an empty
  // collection.
  ASSERT_EQ(back.LoadFromFile(real.c_str()), XML_COLLECTION_EMPTY);
  EXPECT_EQ(back.oTitle, "new");
}

TEST(XMLFolder, AssignFromItselfChangesNothing) {
  TempFolder tmp;
  Doc doc = Sample();
  ASSERT_EQ(doc.SaveToFile((tmp / "doc.xml").c_str()), 0);
  // An assignment that empties its target before copying would lose everything here. The mark must
  // stay clear as well.
  doc.AssignFrom(doc);
  ASSERT_EQ(doc.oItems.Count(), 2);
  EXPECT_EQ(doc.oItems.At(1)->oDetail.oDepth, "7");
  EXPECT_EQ(doc.oTitle, "a <b>");
  EXPECT_FALSE(doc.GetModified());
  // The collection is tested on its own too, since it can be assigned without its document.
  doc.oItems.AssignFrom(doc.oItems);
  EXPECT_EQ(doc.oItems.Count(), 2);
}

TEST(XMLCollectionFolder, DuplicatesNeedTheIgnoreKeySwitch) {
  TempFolder tmp;
  std::string path = tmp.Write(
      "d.xml", "<Items><Item Name=\"a\"><Value>1</Value></Item><Item Name=\"a\"><Value>2</Value>"
               "</Item></Items>");
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(path.c_str()));
  Items<CXMLCollectionFolder> plain;
  // The first of the two items stays; only the second, with the same key, is refused.
  EXPECT_EQ(plain.Load(xml.document_element()), XML_E_ITEM_REFUSED);
  EXPECT_EQ(plain.Count(), 1);
  Items<CXMLCollectionFolder2> relaxed;
  // With the switch set, equal names are both taken in, in the order of the file.
  relaxed.SetIgnoreKey(1);
  EXPECT_EQ(relaxed.Load(xml.document_element()), 0);
  ASSERT_EQ(relaxed.Count(), 2);
  EXPECT_EQ(relaxed.At(1)->oValue, "2");
  relaxed.DeleteIdx(0);
  // Deleting at an index that does not exist is silently ignored, whereas reading at one throws.
  relaxed.DeleteIdx(5);
  EXPECT_EQ(relaxed.Count(), 1);
  EXPECT_THROW(relaxed[1], std::out_of_range);
  EXPECT_EQ(plain.FindItem("a"), plain[0]);
  plain.Delete("a");
  EXPECT_EQ(plain.Count(), 0);
  EXPECT_EQ(plain.Add(""), nullptr);
}

TEST(XMLCollectionFolder, ACopyTakesTheItemTagAndTheKeyAttributeOfItsSource) {
  Items<CXMLCollectionFolder> source; // items "Item", keyed by "Name"
  source.Add("a");
  Items<CXMLCollectionFolder> target;
  // Gives the target different names first, so that the checks below can tell which ones the
  // assignment left in force.
  target.setTags("Others", "Other", "Id");
  target.AssignFrom(source);
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.At(0)->GetTag(), "Item");
  pugi::xml_document xml;
  // Only the second item has an Id. Were "Id" still the key, the first would have none and be
  // refused; with "Name" as the key both are loaded.
  ASSERT_TRUE(xml.load_string("<Items><Item Name=\"x\"/><Item Name=\"y\" Id=\"z\"/></Items>"));
  EXPECT_EQ(target.Load(xml.document_element()), 0);
  // Two and not three: the load replaced the item that came with the assignment.
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.FindItem("y"), target[1]) << "the items are found by the source's key";
}

TEST(XMLContents, UpgradeStatusKeepsAll32Bits) {
  CXMLContents c;
  c.setUpgradeStatus(0x80000000u);
  // The text holds the signed reading of the same 32 bits: 0x80000000 is -2147483648. Reading it
  // converts back, so the highest flag survives.
  EXPECT_EQ(c.oUpgradeStatus, "-2147483648");
  EXPECT_EQ(c.getUpgradeStatus(), 0x80000000u);
  c.oUpgradeStatus = "12x";
  try {
    c.getUpgradeStatus();
    FAIL();
  } catch (CDXVException& e) {
    // This message names the element, not the text that could not be read.
    EXPECT_EQ(e.GetText(),
              "Unexpected non-numeric value found in XML data (UpgradeStatus) [DXV#101]");
  }
}

TEST(XMLFileNames, ItemsCarryNameAndOptionFlags) {
  TempFolder tmp;
  struct Names : CXMLTopLevelFolder {
    Names() {
      PutTag("Names");
      // Registers the members directly; no Init is needed, as this document sets no defaults of
      // its own.
      pushMembers();
    }
    void pushMembers() override { SetMembers({&oContents, &oFiles}); }
    CXMLFileNames oFiles;
  } names;
  // Add returns the new item, so its flags can be set at once. They are kept as hexadecimal text:
  // 5 becomes "0x5", and an item left alone has "0x0".
  names.oFiles.Add("a.kx")->oOptionFlags = 5;
  names.oFiles.Add("b.kx");
  EXPECT_EQ(names.oFiles.Add("a.kx"), nullptr);
  ASSERT_EQ(names.SaveToFile((tmp / "n.xml").c_str()), 0);
  Names back;
  ASSERT_EQ(back.LoadFromFile((tmp / "n.xml").c_str()), 0);
  ASSERT_EQ(back.oFiles.Count(), 2);
  EXPECT_EQ(back.oFiles.Find("a.kx")->oOptionFlags, "0x5");
  EXPECT_EQ(back.oFiles[1]->oOptionFlags, "0x0");
  CXMLFileNames copy(back.oFiles);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[0]->oName, "a.kx");
}

} // namespace
