// A paper's title and authors as its first page sets them: the largest text near the top
// is the title, however many lines it takes and whatever small print stands above it, and
// the line under it names the authors.
#include "Extractor.h"
#include "Fixtures.h"
#include "Localization.h"
#include "PdfReader.h"
#include "ScenarioDetection.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Page = Fixtures::PdfBuilder::Page;

QString writePaper(const QString &name)
{
    Fixtures::PdfBuilder pdf;
    Page page;
    page.size = QSizeF(595, 842);
    page.fontSize = 10;
    page.placed = {
        {QPointF(60, 50), "Technical Report TR-2024-07, Northbridge Labs", 8},
        {QPointF(60, 110), "Sparse Retrieval of Long", 20},
        {QPointF(60, 136), "Documents at Scale", 20},
        {QPointF(60, 170), "Li Wei, Maria Garcia", 12},
        {QPointF(60, 220), "Abstract"},
        {QPointF(60, 234), "We present a method for retrieving long documents quickly."},
        {QPointF(60, 262), "1 Introduction"},
        {QPointF(60, 276), "Retrieval of long documents is a central problem of search."},
    };
    pdf.addPage(page);
    const QString path = QDir(TestSupport::root()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pdf.build());
    return path;
}

TEST(PaperHeading, TheLargestTextNearTheTopIsTheTitle)
{
    const QString path = writePaper("tr-2024-07.pdf");
    const PdfReader::Heading heading = PdfReader::firstPageHeading(path);
    EXPECT_EQ(heading.title, "Sparse Retrieval of Long Documents at Scale");
    EXPECT_EQ(heading.byline, "Li Wei, Maria Garcia");

    // A page whose text is all of one size has no heading to tell.
    Fixtures::PdfBuilder plain;
    Page page;
    page.lines = {"Meeting notes", "We met on Monday.", "We agreed on the plan."};
    plain.addPage(page);
    const QString plainPath = QDir(TestSupport::root()).filePath("plain.pdf");
    QFile file(plainPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(plain.build());
    file.close();
    EXPECT_EQ(PdfReader::firstPageHeading(plainPath).title, QString());
}

TEST(PaperHeading, APaperIsNamedByItsFirstAuthorAndTitle)
{
    ScopedLanguage uiLanguage(QStringLiteral("zh-Hans"));
    const QString path = writePaper("download.pdf");
    const Extraction read = Extractor::extract(path, false);
    ASSERT_EQ(read.source, ContentSource::pdfText);
    const ScenarioMatch m = ScenarioDetector::detect(path, read.text, read.source, "none", {});
    uiLanguage.clear();
    EXPECT_EQ(m.kind, ScenarioKind::paper) << read.text.toStdString();
    EXPECT_TRUE(m.base.startsWith("Wei_Sparse_Retrieval_of_Long_Documents")) << m.base.toStdString();
    EXPECT_TRUE(m.base.endsWith("_paper")) << m.base.toStdString();
}

} // namespace
