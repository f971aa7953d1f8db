// Generates a Wine-style prefix with the data of one company of the first layout, for
// the benchmark: dBASE III tables of fixed-length records, report templates, rukrel
// files, the user file and NF-e-like XML documents in the five invoice folders.
// Deterministic: the same options give the same bytes, names and times.
//
//   gen_data --prefix DIR [--seed N] [--company firma3] [--tables-mb MB]
//            [--xml N] [--xml-items MAX] [--templates N] [--sparse-gib GIB] [--no-decoys]
//
// The company directory is DIR/drive_c/lumo/<company>; DIR/dosdevices/c: -> ../drive_c.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// splitmix64: fixed output on every platform, unlike the standard distributions.
class Random {
public:
    // The seed is the whole state, so equal seeds give equal sequences; every byte, name and time
    // this program writes depends on that.
    explicit Random(uint64_t seed) : fState(seed) {}
    uint64_t next()
    {
        // Each call adds a fixed odd step to the state and mixes only the result, so output
        // depends on nothing but the seed and how many calls came before.
        uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns a value in [0, n); n of zero gives 0 instead of a division by zero.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    // Inclusive on both ends: between(1, 12) asks below(12) and adds 1, giving 1..12, and
    // between(lo, lo) is always lo.
    int64_t between(int64_t lo, int64_t hi) { return lo + int64_t(below(uint64_t(hi - lo + 1))); }
    // The top 53 bits divided by 2^53 give a double in [0, 1) whose steps are all exactly
    // representable.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    // Skewed pick: low indexes far more often, as real tables repeat their common values.
    template <class T> const T& pick(const std::vector<T>& v)
    {
        const double u = unit();
        // Squaring skews toward the front: with 30 names, u*u*30 < 3 once u < 0.316, so the first
        // three entries take about a third of the picks. u is below 1, so the product stays below
        // size, and the min keeps the index in range. The vector must not be empty.
        return v[std::min(v.size() - 1, size_t(u * u * double(v.size())))];
    }

private:
    uint64_t fState;
};

// Order in these lists matters: pick favours the first entries, so they become the common values
// in every table.
const std::vector<std::string> kFirstNames = {
    "JOSE", "MARIA", "ANTONIO", "ANA", "JOAO", "FRANCISCA", "FRANCISCO", "ANTONIA", "CARLOS", "ADRIANA",
    "PAULO", "JULIANA", "PEDRO", "MARCIA", "LUCAS", "FERNANDA", "LUIZ", "PATRICIA", "MARCOS", "ALINE",
    "LUIS", "SANDRA", "GABRIEL", "CAMILA", "RAFAEL", "AMANDA", "DANIEL", "BRUNA", "MARCELO", "JESSICA"};
const std::vector<std::string> kSurnames = {
    "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA", "LIMA", "GOMES",
    "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ALMEIDA", "LOPES", "SOARES", "FERNANDES", "VIEIRA", "BARBOSA",
    "ROCHA", "DIAS", "NASCIMENTO", "ANDRADE", "MOREIRA", "NUNES", "MARQUES", "MACHADO", "MENDES", "FREITAS"};
const std::vector<std::string> kCompanyWords = {
    "COMERCIO", "DISTRIBUIDORA", "MATERIAIS", "CONSTRUCAO", "ALIMENTOS", "AUTO PECAS", "SUPERMERCADO",
    "FARMACIA", "PAPELARIA", "FERRAGENS", "TRANSPORTES", "INDUSTRIA", "CONFECCOES", "MERCEARIA", "ELETRICA"};
const std::vector<std::string> kStreets = {
    "RUA DAS FLORES", "AV BRASIL", "RUA SAO PAULO", "RUA XV DE NOVEMBRO", "AV GETULIO VARGAS",
    "RUA SETE DE SETEMBRO", "RUA TIRADENTES", "AV INDEPENDENCIA", "RUA DOM PEDRO II", "RUA DA PAZ",
    "RUA RIO BRANCO", "AV SANTOS DUMONT", "RUA BARAO DO RIO BRANCO", "RUA MARECHAL DEODORO"};
const std::vector<std::string> kDistricts = {"CENTRO", "JARDIM AMERICA", "VILA NOVA", "SAO JOSE", "BOA VISTA",
                                             "SANTA CRUZ", "INDUSTRIAL", "PLANALTO", "CRUZEIRO", "ALVORADA"};
// Each city is stored with its state, but fieldValue draws City and State separately, so a table
// row's pair need not match; customer() takes both from one entry.
const std::vector<std::pair<std::string, std::string>> kCities = {
    {"SAO PAULO", "SP"},      {"CAMPINAS", "SP"},       {"RIBEIRAO PRETO", "SP"}, {"CURITIBA", "PR"},
    {"LONDRINA", "PR"},       {"BELO HORIZONTE", "MG"}, {"UBERLANDIA", "MG"},     {"PORTO ALEGRE", "RS"},
    {"GOIANIA", "GO"},        {"SALVADOR", "BA"},       {"RECIFE", "PE"},         {"FORTALEZA", "CE"},
    {"JOINVILLE", "SC"},      {"CUIABA", "MT"},         {"CAMPO GRANDE", "MS"},   {"VITORIA", "ES"}};
const std::vector<std::string> kProducts = {
    "PARAFUSO SEXTAVADO", "CIMENTO CP II 50KG", "ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "OLEO DE SOJA 900ML",
    "CABO FLEXIVEL 2,5MM", "TINTA ACRILICA 18L", "LAMPADA LED 9W", "TUBO PVC 100MM", "TORNEIRA METAL",
    "ACUCAR CRISTAL 5KG", "CAFE TORRADO 500G", "DETERGENTE 500ML", "SABAO EM PO 1KG", "PAPEL A4 500FLS",
    "CANETA ESFEROGRAFICA", "FILTRO DE OLEO", "PASTILHA DE FREIO", "CORREIA DENTADA", "VELA DE IGNICAO",
    "LEITE INTEGRAL 1L", "MACARRAO ESPAGUETE", "AREIA MEDIA M3", "BRITA 1 M3", "TIJOLO BAIANO"};
const std::vector<std::string> kUnits = {"UN", "KG", "CX", "PC", "LT", "M3", "MT", "SC"};
const std::vector<std::string> kCfops = {"5102", "5405", "6102", "5101", "5403", "6403", "5929", "1102"};
const std::vector<std::string> kHistories = {
    "VENDA A VISTA", "VENDA A PRAZO", "RECEBIMENTO DE DUPLICATA", "PAGAMENTO FORNECEDOR", "DEVOLUCAO DE VENDA",
    "TRANSFERENCIA ENTRE CONTAS", "SUPRIMENTO DE CAIXA", "SANGRIA DE CAIXA", "ACERTO DE ESTOQUE",
    "COMPRA DE MERCADORIA", "PAGAMENTO DE ENERGIA", "TARIFA BANCARIA"};

// ---- output helpers ----

void writeAll(int fd, const char* data, size_t size)
{
    // write may accept fewer bytes than asked, so the loop advances past what went out and retries
    // the rest. An interrupted call is retried, and any other failure throws with the system
    // message.
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        }
        data += n;
        size -= size_t(n);
    }
}

// Buffers output up to 1 MiB per file. Data reaches the file only through flush, skipTo, setSize
// or close, never through the destructor, so every writer ends with close().
class OutFile {
public:
    explicit OutFile(const fs::path& path)
    {
        // O_TRUNC overwrites a file from an earlier run, so a rerun leaves the same bytes rather
        // than a mix; mode 0644 is still reduced by the umask.
        fFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fFd < 0)
            throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
        fBuffer.reserve(1 << 20);
    }
    // Callers close(); reaching here open means an error is on its way out, and a
    // second one from flushing would end the program before it is reported.
    ~OutFile()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    void put(std::string_view s)
    {
        fBuffer.append(s);
        // Flushes once the buffer reaches 1 MiB; a single put larger than that is appended whole
        // and then written in one go.
        if (fBuffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        writeAll(fFd, fBuffer.data(), fBuffer.size());
        fBuffer.clear();
    }
    // Leaves a hole: the bytes read back as zeros and take no disk space.
    void skipTo(uint64_t offset)
    {
        // Pending bytes must land before the offset moves, or they would be written at the new
        // position.
        flush();
        if (::lseek(fFd, off_t(offset), SEEK_SET) < 0)
            throw std::runtime_error("lseek failed");
    }
    void setSize(uint64_t size)
    {
        // Flushing first keeps buffered bytes from being written after the truncation and growing
        // the file past the size asked for.
        flush();
        if (::ftruncate(fFd, off_t(size)) != 0)
            throw std::runtime_error("ftruncate failed");
    }
    void close()
    {
        // Calling close twice is harmless: the descriptor is marked -1 after the first.
        if (fFd < 0)
            return;
        // If flush throws here, fFd is still open and the destructor closes it without a second
        // flush.
        flush();
        ::close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
    std::string fBuffer;
};

// Deterministic last-write times: a working day in 2024 plus a few hours per file.
void stampTime(const fs::path& path, Random& random)
{
    const int64_t base = 1704096000; // 2024-01-01 08:00 UTC
    // The day offset runs 0..330 and the hour offset up to ten hours, both drawn from the shared
    // generator, so adding or reordering files changes every later stamp.
    const int64_t t = base + random.between(0, 330) * 86400 + random.between(0, 10 * 3600);
    // Access and modification times are both set to t, with zero nanoseconds.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string padRight(std::string s, size_t width)
{
    // resize both pads and truncates: "ABCDEF" at width 4 becomes "ABCD".
    s.resize(width, ' ');
    return s;
}

std::string padLeft(const std::string& s, size_t width)
{
    // A value too long for its column keeps its rightmost characters: "1234567" at width 6 becomes
    // "234567", so numbers keep their low digits.
    if (s.size() >= width)
        return s.substr(s.size() - width);
    return std::string(width - s.size(), ' ') + s;
}

std::string digits(Random& random, int count)
{
    // Each character is drawn on its own, so leading zeros occur and the length is always count.
    std::string s(size_t(count), '0');
    for (auto& c : s)
        c = char('0' + random.below(10));
    return s;
}

std::string money(Random& random, int64_t maxCents, int decimals = 2)
{
    // The integer is read as hundredths or thousandths: 123456 gives "1234.56" with decimals 2 and
    // "123.456" with any other value.
    const int64_t cents = random.between(1, maxCents);
    char buffer[48];
    if (decimals == 2)
        std::snprintf(buffer, sizeof buffer, "%lld.%02lld", (long long)(cents / 100), (long long)(cents % 100));
    else
        std::snprintf(buffer, sizeof buffer, "%lld.%03lld", (long long)(cents / 1000), (long long)(cents % 1000));
    return buffer;
}

std::string dateText(Random& random)
{
    char buffer[16];
    // YYYYMMDD, eight characters, as date fields take. Days stop at 28 so every month is valid.
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", int(random.between(2015, 2024)), int(random.between(1, 12)),
                  int(random.between(1, 28)));
    return buffer;
}

// The codes tables refer to: a fixed catalogue per code length, as a shop has so many products.
const std::vector<std::string>& referencePool(int length)
{
    // Pools are built on first use and never resized, so returned references stay valid. Lengths
    // share a slot modulo 64; all lengths used here are below 64.
    static std::vector<std::vector<std::string>> pools(64);
    auto& pool = pools[size_t(length) % pools.size()];
    if (pool.empty()) {
        // Seeded by the length alone, not by --seed, so codes are the same across runs and tables,
        // and a reference in one table matches codes in another.
        Random own(0xC0DE0000u + uint64_t(length));
        for (int i = 0; i < 2000; ++i)
            pool.push_back(digits(own, length));
    }
    return pool;
}

const std::vector<std::string>& pricePool(int decimals)
{
    // Two decimals and three decimals each get a pool of 500 prices up to 1000.00 or 100.000,
    // built once with its own fixed seed.
    static std::vector<std::string> pools[4];
    auto& pool = pools[decimals & 3];
    if (pool.empty()) {
        Random own(0x9A1CE000u + uint64_t(decimals));
        for (int i = 0; i < 500; ++i)
            pool.push_back(money(own, 100000, decimals));
    }
    return pool;
}

std::string personName(Random& random)
{
    // Three skewed picks; the two surnames may be the same.
    return random.pick(kFirstNames) + " " + random.pick(kSurnames) + " " + random.pick(kSurnames);
}

std::string companyName(Random& random)
{
    return random.pick(kSurnames) + " " + random.pick(kCompanyWords) + " LTDA";
}

// ---- dBASE III tables ----

struct Field {
    std::string name;
    // The type decides alignment in record(): 'N' is right-aligned and every other type
    // left-aligned.
    char type;       // C, N, D, L
    // length is both the column width written to the header and the exact width each value is
    // padded or cut to.
    uint8_t length;
    // Written to the header and, for money, it chooses two decimals when equal to 2 and three
    // otherwise, so a 4-decimal column holds three-decimal text.
    uint8_t decimals;
    // content, not type, chooses how fieldValue makes a value, so a 'C' column may hold Code
    // numbers and an 'N' column Customer numbers.
    enum Content { Code, Person, Company, Street, District, City, State, Digits, Money, Quantity, Date, Flag,
                   Product, Unit, Cfop, History, Email, Phone,
                   Reference,   // a code of another table, from a fixed catalogue
                   Customer,    // a customer number
                   AccessKey,   // an invoice's 44-digit key: fixed issuer, running number
                   Protocol,    // an authorisation number, running
                   Installment, // a running document number with its instalment
                   Discount     // mostly zero
    } content;
};

struct Schema {
    std::string name;
    std::vector<Field> fields;
};

const std::vector<Schema>& schemas()
{
    using F = Field;
    // Order is fixed: main refers to schemas by index and writeSparseTable takes entry 2. A movest
    // record is 1 + 8+9+6+14+12+12+12+14+60+1+10 = 159 bytes. Every field name fits the 10 bytes
    // the header keeps.
    static const std::vector<Schema> all = {
        {"clientes", {{"CODIGO", 'N', 6, 0, F::Code}, {"NOME", 'C', 50, 0, F::Person}, {"FANTASIA", 'C', 40, 0, F::Company},
                      {"CNPJCPF", 'C', 14, 0, F::Digits}, {"INSCEST", 'C', 14, 0, F::Digits}, {"ENDERECO", 'C', 45, 0, F::Street},
                      {"NUMERO", 'C', 6, 0, F::Code}, {"BAIRRO", 'C', 30, 0, F::District}, {"CIDADE", 'C', 30, 0, F::City},
                      {"UF", 'C', 2, 0, F::State}, {"CEP", 'C', 8, 0, F::Digits}, {"FONE", 'C', 14, 0, F::Phone},
                      {"EMAIL", 'C', 50, 0, F::Email}, {"LIMITE", 'N', 12, 2, F::Money}, {"DTCAD", 'D', 8, 0, F::Date},
                      {"ATIVO", 'L', 1, 0, F::Flag}, {"OBS", 'C', 80, 0, F::History}}},
        {"produtos", {{"CODIGO", 'C', 14, 0, F::Digits}, {"DESCRICAO", 'C', 60, 0, F::Product}, {"UNIDADE", 'C', 3, 0, F::Unit},
                      {"NCM", 'C', 8, 0, F::Reference}, {"CFOP", 'C', 4, 0, F::Cfop}, {"PRECO", 'N', 12, 2, F::Money},
                      {"CUSTO", 'N', 14, 4, F::Money}, {"ESTOQUE", 'N', 12, 3, F::Quantity}, {"MINIMO", 'N', 12, 3, F::Quantity},
                      {"GRUPO", 'N', 4, 0, F::Code}, {"DTALT", 'D', 8, 0, F::Date}, {"ATIVO", 'L', 1, 0, F::Flag}}},
        {"movest", {{"DATA", 'D', 8, 0, F::Date}, {"DOCUMENTO", 'N', 9, 0, F::Code}, {"CLIENTE", 'N', 6, 0, F::Customer},
                    {"PRODUTO", 'C', 14, 0, F::Reference}, {"QTDE", 'N', 12, 3, F::Quantity}, {"VALOR", 'N', 12, 2, F::Money},
                    {"DESCONTO", 'N', 12, 2, F::Discount}, {"TOTAL", 'N', 14, 2, F::Money}, {"HISTORICO", 'C', 60, 0, F::History},
                    {"TIPO", 'C', 1, 0, F::Unit}, {"USUARIO", 'C', 10, 0, F::Person}}},
        {"ctrec", {{"DUPLICATA", 'C', 12, 0, F::Installment}, {"CLIENTE", 'N', 6, 0, F::Customer}, {"EMISSAO", 'D', 8, 0, F::Date},
                   {"VENCTO", 'D', 8, 0, F::Date}, {"VALOR", 'N', 12, 2, F::Money}, {"PAGO", 'N', 12, 2, F::Money},
                   {"DTPAGTO", 'D', 8, 0, F::Date}, {"HISTORICO", 'C', 60, 0, F::History}, {"BAIXADO", 'L', 1, 0, F::Flag}}},
        {"nfsaida", {{"NUMERO", 'N', 9, 0, F::Code}, {"SERIE", 'C', 3, 0, F::Code}, {"EMISSAO", 'D', 8, 0, F::Date},
                     {"CLIENTE", 'N', 6, 0, F::Customer}, {"NOME", 'C', 50, 0, F::Company}, {"CFOP", 'C', 4, 0, F::Cfop},
                     {"CHAVE", 'C', 44, 0, F::AccessKey}, {"BASEICMS", 'N', 14, 2, F::Money}, {"VALICMS", 'N', 14, 2, F::Money},
                     {"TOTAL", 'N', 14, 2, F::Money}, {"PROTOCOLO", 'C', 15, 0, F::Protocol}, {"CANCELADA", 'L', 1, 0, F::Flag}}},
        {"cidades", {{"CODIGO", 'N', 7, 0, F::Code}, {"NOME", 'C', 40, 0, F::City}, {"UF", 'C', 2, 0, F::State},
                     {"CEP", 'C', 8, 0, F::Reference}}},
    };
    return all;
}

std::string fieldValue(const Field& field, Random& random, uint64_t row)
{
    switch (field.content) {
    // Codes repeat every 100000 rows. In narrow 'C' columns padRight cuts them: SERIE is 3 wide,
    // so row 4999 gives "5000" and stores "500".
    case Field::Code: return std::to_string(row % 100000 + 1);
    case Field::Person: return personName(random);
    case Field::Company: return companyName(random);
    case Field::Street: return random.pick(kStreets);
    case Field::District: return random.pick(kDistricts);
    case Field::City: return random.pick(kCities).first;
    case Field::State: return random.pick(kCities).second;
    // Exactly field.length digits, so the value fills its column.
    case Field::Digits: return digits(random, field.length);
    // Drawn from the fixed catalogue of that length, so the same codes recur in every table and
    // every run.
    case Field::Reference: return random.pick(referencePool(field.length));
    case Field::Money:
        // Half the values are catalogue prices, which repeat.
        if (random.below(2))
            return random.pick(pricePool(field.decimals == 2 ? 2 : 3));
        return money(random, random.below(4) ? 50000 : 5000000, field.decimals == 2 ? 2 : 3);
    // Four in five discounts are "0.00"; the rest go up to 50.00.
    case Field::Discount: return random.below(5) ? "0.00" : money(random, 5000);
    // Customer numbers run 1..2000, skewed toward low numbers, matching the 2000 entries behind
    // customer().
    case Field::Customer: return std::to_string(1 + size_t(random.unit() * random.unit() * 2000));
    case Field::AccessKey: {
        char number[24];
        // The row number plus one, zero-padded to nine digits, so keys differ by row.
        std::snprintf(number, sizeof number, "%09llu", (unsigned long long)(row + 1));
        // 6 + 14 + 5 + 9 + 10 characters make 44, exactly the CHAVE width. The middle 14 digits
        // are the first code of the 14-digit pool on every row.
        return "352411" + referencePool(14)[0] + "55001" + number + digits(random, 10);
    }
    // "13524" plus a ten-digit number fills the 15-wide column: row 2 gives "135241000000014".
    case Field::Protocol: return "13524" + std::to_string(1000000000ull + row * 7);
    // Three instalments per document: rows 0, 1, 2 and 3 give "1/1", "1/2", "1/3" and "2/1".
    case Field::Installment: return std::to_string(row / 3 + 1) + "/" + std::to_string(row % 3 + 1);
    case Field::Quantity: return money(random, 200000, 3);
    // One date in eight is empty, which padRight turns into eight spaces.
    case Field::Date: return random.below(8) ? dateText(random) : std::string();
    // Nine in ten flags are "T".
    case Field::Flag: return random.below(10) ? "T" : "F";
    // One product in three gets a unit appended to its name.
    case Field::Product: return random.pick(kProducts) + (random.below(3) ? "" : " " + random.pick(kUnits));
    case Field::Unit: return random.pick(kUnits);
    case Field::Cfop: return random.pick(kCfops);
    // Two in three rows have a history text; the rest stay blank.
    case Field::History: return random.below(3) ? random.pick(kHistories) : std::string();
    case Field::Email: return random.below(2) ? "contato@" + random.pick(kSurnames) + ".com.br" : std::string();
    // Twelve characters, so a 14-wide phone column ends in two spaces.
    case Field::Phone: return "(" + digits(random, 2) + ")" + digits(random, 8);
    }
    // Reached only by a content value the switch does not list; the column is then all padding.
    return {};
}

size_t recordLengthOf(const Schema& schema)
{
    // Starts at 1 for the deletion-flag byte that leads every record.
    size_t length = 1;
    for (const auto& f : schema.fields)
        length += f.length;
    return length;
}

std::string dbfHeader(const Schema& schema, uint32_t records)
{
    // 32 bytes plus 32 per field plus the terminator byte: clientes, with 17 fields, gives 32 +
    // 544 + 1 = 577.
    const uint16_t headerLength = uint16_t(32 + 32 * schema.fields.size() + 1);
    const auto recordLength = uint16_t(recordLengthOf(schema));
    std::string h(32, '\0');
    h[0] = 0x03; // dBASE III without memo
    h[1] = char(124);
    h[2] = 11;
    h[3] = 30; // last update 2024-11-30
    for (int i = 0; i < 4; ++i)
        h[size_t(4 + i)] = char((records >> (8 * i)) & 0xFF);
    // The header and record lengths follow as little-endian 16-bit values in bytes 8..11.
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF);
    h[11] = char(recordLength >> 8);
    for (const auto& f : schema.fields) {
        std::string d(32, '\0');
        // Names longer than 10 bytes are cut; the rest of the descriptor stays zero, so each name
        // ends in a NUL.
        std::memcpy(d.data(), f.name.data(), std::min<size_t>(10, f.name.size()));
        d[11] = f.type;
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        h += d;
    }
    // The terminator is the extra byte counted in headerLength.
    h += '\x0D';
    return h;
}

std::string record(const Schema& schema, Random& random, uint64_t row)
{
    // One record in fifty starts with '*', the deleted mark. The draw happens on every row, so
    // deletions do not shift later values.
    std::string r(random.below(50) ? " " : "*"); // a few deleted records, as real tables keep them
    for (const auto& f : schema.fields) {
        std::string v = fieldValue(f, random, row);
        // Padding and cutting give every record exactly recordLengthOf bytes, which the header's
        // record length promises.
        r += f.type == 'N' ? padLeft(v, f.length) : padRight(v, f.length);
    }
    return r;
}

void writeTable(const fs::path& path, const Schema& schema, uint64_t bytes, Random& random)
{
    const size_t recordLength = recordLengthOf(schema);
    // The byte budget is turned into whole records, at least one: 2048 bytes of movest give 2048 /
    // 159 = 12 records.
    const uint64_t records = std::max<uint64_t>(1, bytes / recordLength);
    OutFile out(path);
    out.put(dbfHeader(schema, uint32_t(records)));
    for (uint64_t i = 0; i < records; ++i)
        out.put(record(schema, random, i));
    // End-of-file marker after the last record, making the file header + records × length + 1
    // bytes.
    out.put("\x1A");
    out.close();
    // The stamp comes after close, since a later write would reset the time.
    stampTime(path, random);
}

// A table of logicalBytes that is mostly holes: a header, a first run of records and a
// run of records every 256 MiB. Its record count says what a full table would hold.
void writeSparseTable(const fs::path& path, uint64_t logicalBytes, Random& random)
{
    const Schema& schema = schemas()[2];
    const size_t recordLength = recordLengthOf(schema);
    // The record count is capped at the 32-bit header field and counts records a full file would
    // hold, not the ones written.
    const std::string header = dbfHeader(schema, uint32_t(std::min<uint64_t>(0xFFFFFFFFu, logicalBytes / recordLength)));
    OutFile out(path);
    out.put(header);
    const uint64_t step = 256ull << 20, run = 1ull << 20;
    // Runs start right after the header and then every 256 MiB, and stop once a whole run would
    // reach logicalBytes: 1 GiB gets four runs.
    for (uint64_t at = header.size(); at + run < logicalBytes; at += step) {
        out.skipTo(at);
        // Records go out until the run reaches 1 MiB, so a run ends slightly past it: 6595 movest
        // records, 1048605 bytes. Row numbers come from the offset, which keeps Code and key
        // values rising through the file.
        for (uint64_t written = 0; written < run; written += recordLength)
            out.put(record(schema, random, at / recordLength + written / recordLength));
    }
    // Extends the file with a trailing hole to logicalBytes; no end-of-file marker is written.
    out.setSize(logicalBytes);
    out.close();
    stampTime(path, random);
}

// Table sizes that add up to total: a few big tables, some of a few MB, many small ones.
std::vector<uint64_t> tableSizes(uint64_t total, Random& random)
{
    std::vector<double> weights;
    // Twenty-four weights, log-uniform, so a few dominate and most are tiny.
    for (int i = 0; i < 24; ++i)
        weights.push_back(std::pow(10.0, 6.0 * random.unit())); // 1 .. 1e6: KB to hundreds of MB at 200 MB
    // Reverse iterators sort largest first, so index 0 is the biggest table; main pairs that order
    // with bySize.
    std::sort(weights.rbegin(), weights.rend());
    double sum = 0;
    for (double w : weights)
        sum += w;
    std::vector<uint64_t> sizes;
    for (double w : weights)
        sizes.push_back(std::max<uint64_t>(2048, uint64_t(double(total) * w / sum)));
    return sizes;
}

// ---- other files ----

void writeTemplate(const fs::path& path, Random& random)
{
    OutFile out(path);
    out.put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.9.72\" DotMatrixReport=\"False\" "
            "PreviewOptions.Buttons=\"4095\" ReportOptions.CreateDate=\"40210.6\" ScriptLanguage=\"PascalScript\">\r\n");
    out.put("  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
            "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n");
    // Each template has 5..80 bands of 3..14 memos. Memo names use b*20+m, and m stays below 14,
    // so the names never repeat.
    const int bands = int(random.between(5, 80));
    for (int b = 0; b < bands; ++b) {
        // Bands are stacked 20 units apart from Top 100; lines end in CRLF throughout.
        out.put("    <TfrxMasterData Name=\"MasterData" + std::to_string(b) + "\" Height=\"18.89765\" Top=\"" +
                std::to_string(100 + 20 * b) + "\" Width=\"718.1107\" RowCount=\"0\">\r\n");
        const int memos = int(random.between(3, 14));
        for (int m = 0; m < memos; ++m)
            out.put("      <TfrxMemoView Name=\"Memo" + std::to_string(b * 20 + m) + "\" Left=\"" +
                    std::to_string(random.between(0, 700)) + "\" Width=\"" + std::to_string(random.between(20, 300)) +
                    "\" Height=\"18.89765\" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-11\" Font.Name=\"Arial\" "
                    "Font.Style=\"0\" Text=\"[frxDB" + random.pick(kSurnames) + ".&#34;" + random.pick(kHistories) +
                    "&#34;]\"/>\r\n");
        out.put("    </TfrxMasterData>\r\n");
    }
    out.put("  </TfrxReportPage>\r\n</TfrxReport>\r\n");
    out.close();
    stampTime(path, random);
}

void writeBinaryish(const fs::path& path, uint64_t bytes, Random& random)
{
    OutFile out(path);
    std::string chunk;
    // Units of 64 bytes: a 40-character name, 16 digits and eight raw bytes of generator output in
    // host byte order. The chunk is then cut to exactly bytes, and 0 gives an empty file.
    while (chunk.size() < bytes) {
        chunk += padRight(personName(random), 40);
        chunk += digits(random, 16);
        const uint64_t v = random.next();
        chunk.append(reinterpret_cast<const char*>(&v), 8); // a little noise, as binary config files have
    }
    chunk.resize(bytes);
    out.put(chunk);
    out.close();
    stampTime(path, random);
}

// ---- NF-e-like XML ----

std::string twoDigits(Random& random, int max)
{
    char buffer[8];
    // Zero-padded to two digits, from 0 up to max inclusive.
    std::snprintf(buffer, sizeof buffer, "%02d", int(random.between(0, max)));
    return buffer;
}

std::string base64ish(Random& random, size_t length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Only the 64 symbols are drawn, with no '=' padding; the length is whatever the caller asks.
    std::string s(length, 'A');
    for (auto& c : s)
        c = alphabet[random.below(64)];
    return s;
}

struct InvoiceFolder {
    const char* name;
    const char* suffix;
    // The five shares add to 1000.
    unsigned share; // per mille of the documents
};
// Documents in the last two folders get the cancellation-event shape from invoiceXml; the other
// three get a full invoice.
constexpr std::array<InvoiceFolder, 5> kInvoiceFolders = {{{"nfe", "-procNFe.xml", 700},
                                                          {"envio", "-nfe.xml", 150},
                                                          {"contig", "-nfe.xml", 50},
                                                          {"inutilizadas", "-procInutNFe.xml", 30},
                                                          {"cancel", "-procEventoNFe.xml", 70}}};

struct Issuer {
    // Drawn once per run in writeInvoices and repeated in every document.
    std::string cnpj, stateRegistration, certificate; // the same on every document of a company
};

// A customer of the catalogue: the same number, name and address wherever it appears.
struct Customer {
    std::string cnpj, name, street, district, city, state, number;
};

Customer customer(Random& random)
{
    // The index is skewed toward low numbers, so a few customers appear on most invoices.
    const size_t index = size_t(random.unit() * random.unit() * 2000);
    // Seeded from the index alone, so a customer number always comes with the same name and
    // address, and its CNPJ is pool entry index of the 14-digit codes.
    Random own(0xC1E70000u + index);
    const auto& city = own.pick(kCities);
    return {referencePool(14)[index], companyName(own), own.pick(kStreets), own.pick(kDistricts), city.first,
            city.second, std::to_string(own.between(1, 3000))};
}

std::string invoiceXml(Random& random, const std::string& key, const Issuer& issuer, const char* folder, int maxItems)
{
    const std::string& issuerCnpj = issuer.cnpj;
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Drawn before the branch, so both shapes use the same draws up to this point.
    const std::string number = std::to_string(random.between(1, 999999));
    // Folders "inutilizadas" and "cancel" get a short cancellation event carrying the key and
    // issuer; any other folder name gets a full invoice.
    if (std::strcmp(folder, "inutilizadas") == 0 || std::strcmp(folder, "cancel") == 0) {
        x += "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
             "<infEvento Id=\"ID110111" + key + "01\"><cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>" + issuerCnpj +
             "</CNPJ><chNFe>" + key + "</chNFe><dhEvento>2024-" + twoDigits(random, 11) + "-" + twoDigits(random, 28) +
             "T10:" + twoDigits(random, 59) + ":00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
             "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
             digits(random, 15) + "</nProt><xJust>" + random.pick(kHistories) + " EMITIDA COM ERRO</xJust>"
             "</detEvento></infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>" +
             base64ish(random, 344) + "</SignatureValue></Signature></evento><retEvento versao=\"1.00\"><infEvento>"
             "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><nProt>" + digits(random, 15) +
             "</nProt></infEvento></retEvento></procEventoNFe>";
        return x;
    }
    const Customer to = customer(random);
    x += "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + key +
         "\" versao=\"4.00\"><ide><cUF>35</cUF><cNF>" + digits(random, 8) + "</cNF><natOp>VENDA DE MERCADORIA</natOp>"
         "<mod>55</mod><serie>1</serie><nNF>" + number + "</nNF><dhEmi>2024-" + twoDigits(random, 11) + "-" +
         twoDigits(random, 28) + "T09:" + twoDigits(random, 59) + ":00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
         "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>" + digits(random, 1) + "</cDV>"
         "<tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
         "<verProc>LUMO 5.2</verProc></ide><emit><CNPJ>" + issuerCnpj + "</CNPJ><xNome>LUMO COMERCIO LTDA</xNome>"
         "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
         "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit><IE>" + issuer.stateRegistration +
         "</IE><CRT>3</CRT></emit><dest><CNPJ>" + to.cnpj + "</CNPJ><xNome>" + to.name +
         "</xNome><enderDest><xLgr>" + to.street + "</xLgr><nro>" + to.number + "</nro><xBairro>" + to.district +
         "</xBairro><xMun>" + to.city + "</xMun><UF>" + to.state + "</UF></enderDest><indIEDest>1</indIEDest></dest>";
    // 1..maxItems products; parse keeps maxItems at least 1.
    const int items = int(random.between(1, maxItems));
    for (int i = 1; i <= items; ++i) {
        // One value serves as unit price, line total and all three tax bases; the tax amounts are
        // drawn separately.
        const std::string value = money(random, 500000);
        // One index picks code, description and NCM together, so product code k always carries the
        // same name kProducts[k % 25] and the same NCM.
        const size_t product = size_t(random.unit() * random.unit() * 2000);
        x += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + referencePool(6)[product] +
             "</cProd><cEAN>SEM GTIN</cEAN><xProd>" + kProducts[product % kProducts.size()] + "</xProd><NCM>" +
             referencePool(8)[product] + "</NCM><CFOP>" +
             random.pick(kCfops) + "</CFOP><uCom>" + random.pick(kUnits) + "</uCom><qCom>" + money(random, 100000, 3) +
             "</qCom><vUnCom>" + value + "</vUnCom><vProd>" + value + "</vProd><cEANTrib>SEM GTIN</cEANTrib>"
             "<indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>" + value +
             "</vBC><pICMS>18.00</pICMS><vICMS>" + money(random, 90000) + "</vICMS></ICMS00></ICMS><PIS><PISAliq>"
             "<CST>01</CST><vBC>" + value + "</vBC><pPIS>1.65</pPIS><vPIS>" + money(random, 9000) +
             "</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>" + value + "</vBC><pCOFINS>7.60</pCOFINS>"
             "<vCOFINS>" + money(random, 40000) + "</vCOFINS></COFINSAliq></COFINS></imposto></det>";
    }
    // The totals are drawn separately and do not add up the items.
    x += "<total><ICMSTot><vBC>" + money(random, 5000000) + "</vBC><vICMS>" + money(random, 900000) +
         "</vICMS><vNF>" + money(random, 5000000) + "</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
         "<pag><detPag><tPag>01</tPag><vPag>" + money(random, 5000000) + "</vPag></detPag></pag></infNFe>"
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><DigestValue>" + base64ish(random, 28) +
         "</DigestValue></SignedInfo><SignatureValue>" + base64ish(random, 344) + "</SignatureValue><KeyInfo><X509Data>"
         "<X509Certificate>" + issuer.certificate + "</X509Certificate></X509Data></KeyInfo></Signature></NFe>"
         "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + key +
         "</chNFe><nProt>" + digits(random, 15) + "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
         "</xMotivo></infProt></protNFe></nfeProc>";
    return x;
}

void writeInvoices(const fs::path& company, uint64_t count, int maxItems, Random& random)
{
    // A 14-digit CNPJ, a 12-digit registration and a 1600-character certificate, shared by all
    // documents of the run.
    const Issuer issuer{digits(random, 14), digits(random, 12), base64ish(random, 1600)};
    uint64_t written = 0;
    for (size_t f = 0; f < kInvoiceFolders.size(); ++f) {
        const auto& folder = kInvoiceFolders[f];
        const fs::path dir = company / folder.name;
        fs::create_directories(dir);
        // Each folder gets its per mille share, and the last one takes the remainder, so the count
        // is exact: 7 documents give 4, 1, 0, 0 and then 2.
        const uint64_t n = f + 1 == kInvoiceFolders.size() ? count - written : count * folder.share / 1000;
        for (uint64_t i = 0; i < n; ++i) {
            // 44-digit access key: state, year-month, issuer, model, series, number, code, check digit
            char head[32];
            // Six characters; with the 14-digit CNPJ, the 14-character tail and 10 random digits
            // the key has 44.
            std::snprintf(head, sizeof head, "35%02d%02d", int(random.between(20, 24)), int(random.between(1, 12)));
            char tail[32];
            // written + i + 1 runs across all folders, so no two files share a key or a name
            // within a run.
            std::snprintf(tail, sizeof tail, "55001%09llu", (unsigned long long)(written + i + 1));
            const std::string key = head + issuer.cnpj + tail + digits(random, 10);
            // The key plus the folder's suffix is the file name, so the name carries the same key
            // as the document inside.
            const fs::path path = dir / (key + folder.suffix);
            OutFile out(path);
            out.put(invoiceXml(random, key, issuer, folder.name, maxItems));
            out.close();
            stampTime(path, random);
        }
        written += n;
    }
}

struct Options {
    fs::path prefix;
    uint64_t seed = 1;
    std::string company = "firma3";
    double tablesMb = 20;
    // Total documents across the five folders.
    uint64_t xml = 2000;
    int xmlItems = 12; // products per invoice, at most
    int templates = 40;
    // Zero, the default, writes no sparse table.
    double sparseGib = 0;
    // --no-decoys sets this false and skips the index, subfolder and other-company files.
    bool decoys = true;
};

[[noreturn]] void usage()
{
    // Exits with status 2, which sets bad arguments apart from the status 1 of a failed run.
    std::fprintf(stderr, "usage: gen_data --prefix DIR [--seed N] [--company firma3] [--tables-mb MB] [--xml N]\n"
                         "                [--xml-items MAX] [--templates N] [--sparse-gib GIB] [--no-decoys]\n");
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as the flag's value; a flag at the end with no value goes to
        // usage.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        // A flag given twice keeps its last value. Text that is not a number makes stoull, stod or
        // stoi throw, which main reports with status 1.
        if (a == "--prefix") o.prefix = value();
        else if (a == "--seed") o.seed = std::stoull(value());
        else if (a == "--company") o.company = value();
        else if (a == "--tables-mb") o.tablesMb = std::stod(value());
        else if (a == "--xml") o.xml = std::stoull(value());
        else if (a == "--xml-items") o.xmlItems = std::max(1, std::stoi(value()));
        else if (a == "--templates") o.templates = std::stoi(value());
        else if (a == "--sparse-gib") o.sparseGib = std::stod(value());
        else if (a == "--no-decoys") o.decoys = false;
        else usage();
    }
    // --prefix is the only required option.
    if (o.prefix.empty())
        usage();
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options o = parse(argc, argv);
        // One generator feeds everything in the fixed order below: tables, user and rukrel files,
        // templates, the sparse table, invoices and decoys. Adding a draw anywhere changes every
        // later byte.
        Random random(o.seed);
        const fs::path driveC = o.prefix / "drive_c";
        const fs::path lumo = driveC / "lumo", company = lumo / o.company, rdbf = driveC / "ruk" / "RDBF";
        fs::create_directories(o.prefix / "dosdevices");
        fs::create_directories(company);
        fs::create_directories(rdbf);
        const fs::path link = o.prefix / "dosdevices" / "c:";
        std::error_code ignored;
        // An existing link from an earlier run is removed first, and any error, such as no link
        // being there, is ignored.
        fs::remove(link, ignored);
        // The relative target resolves from the dosdevices directory to the drive_c beside it.
        fs::create_directory_symlink("../drive_c", link);

        // Tables: the shared ones in lumo, the company's own in its directory.
        const uint64_t tableBytes = uint64_t(o.tablesMb * 1e6);
        if (tableBytes) {
            const auto sizes = tableSizes(tableBytes, random);
            const auto& all = schemas();
            // Movements and invoices grow large; registers and the city list stay small.
            constexpr std::array<size_t, 6> bySize = {2, 4, 3, 1, 0, 5};
            for (size_t i = 0; i < sizes.size(); ++i) {
                const Schema& schema = all[bySize[i % bySize.size()]];
                // Indexes 2, 5, 8 and so on go to lumo: 8 of the 24 tables.
                const bool shared = i % 3 == 2; // a third of the tables belong to the product, not the company
                const fs::path dir = shared ? lumo : company;
                // The first six tables keep plain names; later ones take i / 6 as a suffix, so i =
                // 7 uses nfsaida and gives "nfsaida1.dbf". Names never repeat, since each block of
                // six has six different schemas.
                const std::string name = schema.name + (i < all.size() ? "" : std::to_string(i / all.size())) + ".dbf";
                writeTable(dir / name, schema, sizes[i], random);
            }
            writeBinaryish(lumo / "siuser.dat", 24 * 1024, random);
            // Each of these takes 2..200 KiB.
            for (const char* name : {"rukrel", "rukrel.cfg", "rukrel01.tmp", "rukrel02.tmp"})
                writeBinaryish(lumo / name, uint64_t(random.between(2, 200)) * 1024, random);
        }
        for (int t = 0; t < o.templates; ++t)
            writeTemplate(rdbf / ("rel" + std::to_string(1000 + t) + (t % 7 ? ".fr3" : ".frf")), random);

        if (o.sparseGib > 0)
            writeSparseTable(lumo / "movhist.dbf", uint64_t(o.sparseGib * double(1ull << 30)), random);

        // Runs even with --xml 0, which leaves the five folders empty.
        writeInvoices(company, o.xml, o.xmlItems, random);

        // What the plan must not collect: indexes, a subfolder's tables, another company.
        if (o.decoys) {
            for (const char* name : {"clientes.ntx", "produtos.cdx", "lumo.exe.log"})
                writeBinaryish(lumo / name, 8 * 1024, random);
            // A directory with a table's extension, so a table search must check the entry type.
            fs::create_directories(company / "old.dbf");
            fs::create_directories(company / "temp");
            // These decoys hold writeBinaryish bytes, not table structure, under names that look
            // like tables.
            writeBinaryish(company / "temp" / "work.dbf", 16 * 1024, random);
            fs::create_directories(lumo / "firma1");
            writeBinaryish(lumo / "firma1" / "clientes.dbf", 16 * 1024, random);
        }
        // On success the only standard output is the company directory's path.
        std::printf("%s\n", company.c_str());
        return 0;
    } catch (const std::exception& e) {
        // Any exception, whether a bad number, a filesystem error or a failed write, ends here
        // with status 1; files already written stay in place.
        std::fprintf(stderr, "gen_data: %s\n", e.what());
        return 1;
    }
}
