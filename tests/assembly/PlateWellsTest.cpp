/*
 * Checks how a read gets its plate well and its specimen: from a search in its name, or from a
 * specimen table looked up by file or read name. Tables are written to a temporary folder, read
 * into a map keyed by file name, and compared by entry or, for bad input, by error text.
 */
#include "assembly/NB_PlateWells.h"
#include "support/TestSupport.h"

#include <stdexcept>

using namespace ampliko;
using testsupport::TTempDir;

TEST(PlateWells, WellsInNames) {
    struct {
        const char* name;
        // An empty pattern selects the built-in search. A given one replaces it with no fallback:
        // run7_D5_F yields nothing under a rule that asks for "well-" before the group.
        const char* pattern;
        const char* well; // "" for none
    } cases[] = {
        {"A01_Achl_F", "", "A01"},
        {"Sample12_H12_R", "", "H12"},
        {"p24", "", "P24"},
        {"plate3-b7.ab1", "", "B07"},
        {"P1_C03_F", "", "C03"}, // a padded well before a plate number that looks like one
        {"Q01_x", "", ""},       // rows end at P
        {"A25_x", "", ""},       // columns end at 24
        {"A00_x", "", ""},       // and start at 1
        {"Achl_ACHLO006-09_1_F", "", ""},
        {"AB01_x", "", ""}, // part of a longer word
        {"run7_well-D5_F", "well-([A-P][0-9]+)", "D05"},
        {"run7_D5_F", "well-([A-P][0-9]+)", ""},
        {"x_Z99_F", "_([A-Z][0-9]+)_", ""}, // the rule's group is no well
    };
    for (const auto& c : cases) {
        // No well becomes an empty string, so one comparison covers both outcomes. WellText gives
        // the row in upper case and the column in two digits: b7 reads B07.
        const auto well = WellInName(c.name, c.pattern);
        EXPECT_EQ(well ? WellText(*well) : std::string(), c.well) << c.name << " / " << c.pattern;
    }
    EXPECT_NE(WellRuleProblem("no group"), "");
    EXPECT_NE(WellRuleProblem("([A-P"), "");
    EXPECT_EQ(WellRuleProblem("_([A-P][0-9]+)"), "");
}

TEST(PlateWells, SpecimenTableIn) {
    TTempDir dir;
    const std::string good = dir.Write("good.tsv", "file\tspecimen\twell\tdirection\n"
                                                   "# a comment\n"
                                                   "/runs/7/x1.ab1\tS1\ta1\tF\r\n"
                                                   "x2.ab1\tS1\tA01\treverse\n"
                                                   "\n"
                                                   "x3\tS2\n");
    const auto table = ReadSpecimenTableIn(good);
    ASSERT_EQ(table.size(), 3u);
    // Keys lose their folder, wells are normalised (a1 to A01) and direction words shrink to F or
    // R. Cells left out give an empty well and direction 0, as for x3.
    EXPECT_EQ(table.at("x1.ab1"), (TSpecimenAssignment{"S1", "A01", 'F'}));
    EXPECT_EQ(table.at("x2.ab1"), (TSpecimenAssignment{"S1", "A01", 'R'}));
    EXPECT_EQ(table.at("x3"), (TSpecimenAssignment{"S2", "", 0}));
    // Found by file name, by file name without extension, or by the read's own name.
    TSample read;
    read.SrcFile = "/elsewhere/x3.scf";
    // This name fits no entry, so the match below can come only from the file name.
    read.Name = "whatever";
    ASSERT_NE(AssignmentOf(table, read), nullptr);
    EXPECT_EQ(AssignmentOf(table, read)->Specimen, "S2");
    read.SrcFile = "/elsewhere/other.scf";
    EXPECT_EQ(AssignmentOf(table, read), nullptr);
    read.Name = "x3";
    EXPECT_NE(AssignmentOf(table, read), nullptr);
    EXPECT_EQ(ReadSpecimenTableIn(dir.Write("commas.csv", "a.ab1,S9,H12,R\n")).at("a.ab1"),
              (TSpecimenAssignment{"S9", "H12", 'R'}));
    // Sheets as spreadsheets save them: CR-only or CRLF line ends, a byte order mark, quoted
    // cells with commas, quotes and line breaks, columns in any order after a header.
    struct {
        const char* text;
        const char* file;
        // After the direction come the cells headed expect, control, guide and donor; those not
        // listed stay empty. A column such as notes leaves no trace in the entry.
        TSpecimenAssignment expected;
    } sheets[] = {
        {"a.ab1\tS1\tB2\tF\rb.ab1\tS2\r", "b.ab1", {"S2", "", 0}},
        {"\xEF\xBB\xBF"
         "file,specimen\r\na.ab1,S1\r\n",
         "a.ab1",
         {"S1", "", 0}},
        {"file,specimen,well\n\"a.ab1\",\"S1, \"\"left\"\"\nlobe\",C3\n", "a.ab1", {"S1, \"left\"\nlobe", "C03", 0}},
        {"direction\tnotes\twell\tspecimen\tfile\nR\tACGT\tD4\tS7\tz.scf\n", "z.scf", {"S7", "D04", 'R'}},
        {"file,specimen,control,guide,donor\ne.ab1,E1,c.ab1,ACGTACGTACGTACGTACGT;ttttccccggggaaaatttt,\n",
         "e.ab1",
         {"E1", "", 0, "", "c.ab1", "ACGTACGTACGTACGTACGT;ttttccccggggaaaatttt", ""}},
        {"File,Specimen,Expect\r\"q.ab1\",S8,ref1\r", "q.ab1", {"S8", "", 0, "ref1"}},
    };
    for (const auto& sheet : sheets) {
        // Tab-separated text also goes into sheet.csv, so the separator has to come from the text
        // and not from the extension.
        const auto read = ReadSpecimenTableIn(dir.Write("sheet.csv", sheet.text));
        ASSERT_EQ(read.count(sheet.file), 1u) << sheet.text;
        EXPECT_EQ(read.at(sheet.file), sheet.expected) << sheet.text;
    }

    struct {
        const char* text;
        // Must follow the file name directly, but may be just the start of the message. Line
        // numbers count headings and blank lines. Since reads are also found without folder or
        // extension, a.ab1 clashes with b/a.ab1, and with a.scf when their entries differ.
        const char* reason;
    } bad[] = {{"a.ab1\n", "line 1: a line needs a file name and a specimen"},
               {"file\tspecimen\twell\na.ab1\tS1\tZ9\n", "line 2: \"Z9\" is not a well"},
               {"a.ab1\tS1\tA1\tsideways\n", "line 1: the direction \"sideways\" is not F or R"},
               {"a.ab1\tS1\nb/a.ab1\tS2\n", "line 2: the file \"a.ab1\" is named twice"},
               {"a.ab1\tS1\na.scf\tS2\n", "line 2: \"a.scf\" and line 1 name the same read \"a\" with different entries"},
               {"a.ab1,\"S1\nb.ab1,S2\n", "line 1: a quoted cell is not closed"},
               {"a.ab1\tS1\t\x1b]0;owned\x07\n", "line 1: \"\\x1B]0;owned\\x07\" is not a well"},
               {"file\tspecimen\tguide\na.ab1\tS1\tACGTNACGT\n", "line 2: the guide \"ACGTNACGT\" is not one or two guides"},
               {"file\tspecimen\tguide\na.ab1\tS1\tACGTACGTACGTACGTACGT;;ACGTACGTACGTACGTACGT\n", "line 2: the guide"},
               {"file\tspecimen\tdonor\na.ab1\tS1\tACGT\n", "line 2: the donor \"ACGT\" is not a sequence of 20 bases or more"},
               {"a\tb\n\n\nc\tS\tA1\tXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
                "XXXXXXXXXXXXX\n",
                "line 4: the direction \"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX…\" is not F or R"}};
    for (const auto& b : bad) {
        const std::string path = dir.Write("bad.tsv", b.text);
        try {
            ReadSpecimenTableIn(path);
            // Reached only when the bad table was accepted without an exception.
            ADD_FAILURE() << b.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.tsv, " + std::string(b.reason)), std::string::npos) << e.what();
        }
    }
    // A missing file is an error, not an empty table.
    EXPECT_THROW(ReadSpecimenTableIn(dir.File("missing.tsv")), std::exception);
}
