// Feeds arbitrary bytes to the project document and graph readers. Reading may only fail with a
// UserError; anything else escaping, a crash or a sanitizer report is a finding. Whatever reads
// successfully must also write back and read again to the same value, byte-for-byte stable.

#include "documents/Exchange.h"
#include "documents/ProjectDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace corvane;

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "fuzz_decode: %s\n", what);
    std::abort();
}

template <typename Data> void checkProject(const Data &data)
{
    Project project;
    try {
        project = decodeProjectDocument(data);
    } catch (const UserError &) {
        return;
    }
    // A project that was read is valid, so it must encode, and its document must read back as it.
    try {
        const QByteArray written = encodeProjectDocument(project);
        if (!(decodeProjectDocument(written) == project))
            finding("a decoded project does not survive encoding");
        if (encodeProjectDocument(decodeProjectDocument(written)) != written)
            finding("a project's document is not stable");
    } catch (const UserError &) {
        finding("a decoded project's document cannot be written and read back");
    }
}

template <typename Data> void checkGraph(const Data &data)
{
    Graph graph;
    try {
        graph = decodeGraphJson(data);
    } catch (const UserError &) {
        return;
    }
    // Read without validation, so any coordinate may come back: the writer must still only write
    // what the reader accepts.
    try {
        const QByteArray written = encodeGraphJson(graph);
        if (!(decodeGraphJson(written) == graph))
            finding("a decoded graph does not survive encoding");
    } catch (const UserError &) {
        finding("a decoded graph's JSON cannot be read back");
    }
}

// The exchange readers: every plan they return must be a valid graph, and a canvas written from
// it must read back as the same plan.
void checkExchange(QByteArrayView data, const QString &fileName)
{
    const ExchangeImport imported = importExchangeData(data, fileName);
    if (!imported.error.isEmpty() || imported.format == ExchangeFormat::corvane)
        return;
    for (const ImportedPlan &plan : imported.plans) {
        try {
            plan.graph.validatedDepths();
        } catch (const UserError &) {
            finding("an imported plan is not a valid graph");
        }
        const Project project{QUuid(), plan.name.trimmed().isEmpty() ? QStringLiteral("P") : plan.name, plan.graph,
                              plan.vertical};
        const ExchangeImport back =
            importExchangeData(exportProject(project, ExchangeFormat::canvas, {}), QStringLiteral("f.canvas"));
        if (back.plans.size() != 1 || !(back.plans.first().graph == plan.graph))
            finding("an imported plan does not survive a canvas round trip");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView view(reinterpret_cast<const char *>(data), qsizetype(size));
    checkProject(view);
    checkGraph(view);
    checkExchange(view, QStringLiteral("f.json"));

    // The in-place path: the same bytes with spare capacity behind them.
    QByteArray padded;
    padded.reserve(view.size() + jsonReadPadding);
    padded.append(view);
    checkProject(padded);
    checkGraph(padded);
    return 0;
}
