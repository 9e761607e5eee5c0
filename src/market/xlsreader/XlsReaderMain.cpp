// kovra-xls-reader: reads the first sheet of an Excel 97-2003 workbook (.xls)
// and writes its cells to standard output, for the program to take as data.
// The program runs it as a child of its own, under a time and a memory limit,
// so that a damaged workbook that the .xls library mishandles can never
// reach the program's memory: at worst this process stops.
//
//   kovra-xls-reader FILE
//
// Output (bytes): "KXLS1\n", then "<rows> <columns>\n", then each cell row by
// row as a kind letter, the length of its value in bytes, ":" and the value:
//   E  empty            I  whole number (decimal text)
//   D  number: the 16 hex digits of the IEEE double's bits
//   S  text (UTF-8)     T  date or date and time ("yyyy-mm-dd[ hh:mm:ss]")
// On a workbook that cannot be read: exit status 2, why on standard error.

#include <freexl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int refuse(const std::string &why)
{
    std::fputs(why.c_str(), stderr);
    return 2;
}

void put(char kind, const char *value, size_t length)
{
    std::printf("%c%zu:", kind, length);
    std::fwrite(value, 1, length, stdout);
}

struct Handle {
    const void *h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return refuse("usage: kovra-xls-reader FILE");
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    Handle x;
    const int rc = freexl_open(argv[1], &x.h);
    if (rc == FREEXL_INSUFFICIENT_MEMORY)
        return refuse("it needs more memory than its reading may take");
    if (rc != FREEXL_OK)
        return refuse("error " + std::to_string(rc) + " on opening");
    unsigned int sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return refuse("it holds no sheet");
    if (freexl_select_active_worksheet(x.h, 0) != FREEXL_OK)
        return refuse("its first sheet cannot be read");
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
        return refuse("its first sheet cannot be read");
    std::printf("KXLS1\n%u %u\n", rows, unsigned(cols));
    char number[32];
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) {
                put('E', "", 0);
                continue;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                put('I', number, size_t(std::snprintf(number, sizeof number, "%d", v.value.int_value)));
                break;
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v.value.double_value, sizeof bits);
                put('D', number, size_t(std::snprintf(number, sizeof number, "%016" PRIx64, bits)));
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                put('S', v.value.text_value, v.value.text_value ? std::strlen(v.value.text_value) : 0);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                put('T', v.value.text_value, v.value.text_value ? std::strlen(v.value.text_value) : 0);
                break;
            default:
                put('E', "", 0);
                break;
            }
        }
    }
    if (std::fflush(stdout) != 0)
        return refuse("its cells could not be handed over");
    return 0;
}
