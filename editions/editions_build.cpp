// editions_build: makes, at build time, the destination templates beside the converter and the
// sample company files.
//
//   editions_build templates <program folder>   BaseSol/, BaseFortem/ and BaseQOR/
//   editions_build sample <folder>              a company file of each family and a data folder

#include "editions/company_files.h"
#include "editions/schema.h"
#include "platform/runtime/errors.h"

#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: editions_build templates|sample <folder>\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    try {
        if (what == QLatin1String("templates"))
            editions::BuildTemplates(folder);
        else if (what == QLatin1String("sample"))
            editions::BuildSample(folder);
        else {
            std::fprintf(stderr, "editions_build: unknown request \"%s\"\n", argv[1]);
            return 2;
        }
    } catch (const runtime::Error &e) {
        std::fprintf(stderr, "editions_build: error %d: %s\n", e.number(),
                     e.description().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "editions_build: %s\n", e.what());
        return 1;
    }
    return 0;
}
