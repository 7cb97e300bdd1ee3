/* The native floor: what a hand-written program reaches on workloads W1 to W4 when it draws
   the same values as the patterns describe with a fast generator (wyrand), straight into a
   64 KiB buffer written with write(2). No pattern engine, no tags: the speed limit of the task.

   usage: floor W1|W2|W3|W4 ROWS FILE [ROTATE_FILE...] [--seed N]   (FILE "-" is standard output)

   W1: "[0-9]{6}","[A-Z]{5,10}"
   W2: "<row>","[A-Z][a-z]{3,9}","[a-z]{5,10}@(example|test|mail)\.(com|org|net)",
       "[1-9][0-9]{0,4}\.[0-9]{2}"
   W3: W2, then "<line of ROTATE_FILE>","<day in 2000-01-01..2020-12-31>","<the row's name>"
   W4: "<row>","<line of ROTATE_FILE 1>","<line of ROTATE_FILE 2>","<first>.<last><row>@example.com",
       "\+1-[2-9][0-9]{2}-[0-9]{3}-[0-9]{4}","<day in 1950-01-01..2005-12-31>",
       "(US|GB|DE|FR|ES|IT|NL|PL|SE|CA)","<second in 2015-01-01 00:00:00..2024-12-31 23:59:59>"
   A rotate file's lines (split at CR LF, LF or CR) are handed out in one shuffled order that
   repeats, as a rotate list does. All with a header line, every value in double quotes, CR LF
   after every line. */

#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BUF_SIZE = 64 * 1024 };

static uint64_t rng_state;

static inline uint64_t wyrand(void)
{
    rng_state += 0xa0761d6478bd642fULL;
    __uint128_t m = (__uint128_t)rng_state * (rng_state ^ 0xe7037ed1a0b428dbULL);
    return (uint64_t)(m >> 64) ^ (uint64_t)m;
}

/* Uniform in 0..n-1 by the multiply-shift reduction; the bias is below 2^-32 for these n. */
static inline unsigned below(unsigned n)
{
    return (unsigned)(((__uint128_t)wyrand() * n) >> 64);
}

static char buf[BUF_SIZE];
static size_t used;
static size_t max_row = 256; /* the longest row a workload can write, rotate lines included */
static int out_fd;
static const char *out_name;

static void fail(const char *what, const char *name)
{
    fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
    exit(1);
}

static void flush_buf(void)
{
    size_t done = 0;
    while (done < used) {
        ssize_t n = write(out_fd, buf + done, used - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", out_name);
        }
        done += (size_t)n;
    }
    used = 0;
}

static inline char *room(void)
{
    if (used + max_row > BUF_SIZE)
        flush_buf();
    return buf + used;
}

static inline char *digits(char *p, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        *p++ = (char)('0' + below(10));
    return p;
}

static inline char *letters(char *p, char first, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        *p++ = (char)(first + below(26));
    return p;
}

static inline char *text(char *p, const char *s, size_t n)
{
    memcpy(p, s, n);
    return p + n;
}

static void header(const char *line)
{
    char *p = text(room(), line, strlen(line));
    used = (size_t)(p - buf);
}

/* The row number as ASCII, right-aligned, incremented in place. */
struct row_id {
    char d[24];
    size_t start;
};

static void row_id_init(struct row_id *id)
{
    memset(id->d, '0', sizeof id->d);
    id->start = sizeof id->d;
}

static inline void row_id_next(struct row_id *id)
{
    size_t i = sizeof id->d;
    while (i > 0 && id->d[i - 1] == '9')
        id->d[--i] = '0';
    if (i == 0)
        return; /* beyond 24 digits: cannot happen for a long long count */
    id->d[i - 1]++;
    if (i - 1 < id->start)
        id->start = i - 1;
}

static inline char *row_id_put(char *p, const struct row_id *id)
{
    return text(p, id->d + id->start, sizeof id->d - id->start);
}

/* A rotate list: the lines of a file in one shuffled order, handed out in turn. */
struct rotate {
    char *data;
    const char **line;
    size_t *len;
    unsigned count, next;
    size_t longest;
};

static void rotate_load(struct rotate *r, const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        fail("cannot open", path);
    size_t cap = 1 << 16, n = 0;
    r->data = malloc(cap);
    for (;;) {
        if (n == cap)
            r->data = realloc(r->data, cap *= 2);
        if (!r->data) {
            fprintf(stderr, "floor: out of memory reading %s\n", path);
            exit(1);
        }
        size_t got = fread(r->data + n, 1, cap - n, f);
        n += got;
        if (got == 0)
            break;
    }
    if (ferror(f))
        fail("cannot read", path);
    fclose(f);

    /* Lines end at CR LF, LF or CR; a final line break adds no empty line. */
    size_t at = n >= 3 && memcmp(r->data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    unsigned lines = 0;
    for (size_t i = at; i < n; i++)
        if (r->data[i] == '\n' || (r->data[i] == '\r' && (i + 1 == n || r->data[i + 1] != '\n')))
            lines++;
    if (n > at && r->data[n - 1] != '\n' && r->data[n - 1] != '\r')
        lines++;
    const char **line = malloc((lines + 1) * sizeof *line);
    size_t *len = malloc((lines + 1) * sizeof *len);
    if (!line || !len) {
        fprintf(stderr, "floor: out of memory reading %s\n", path);
        exit(1);
    }
    unsigned k = 0;
    size_t begin = at;
    for (size_t i = at; i < n; i++) {
        if (r->data[i] != '\n' && r->data[i] != '\r')
            continue;
        line[k] = r->data + begin;
        len[k++] = i - begin;
        if (r->data[i] == '\r' && i + 1 < n && r->data[i + 1] == '\n')
            i++;
        begin = i + 1;
    }
    if (begin < n) {
        line[k] = r->data + begin;
        len[k++] = n - begin;
    }

    /* Fisher-Yates: every line once, in a uniformly random order. */
    r->line = malloc((k + 1) * sizeof *r->line);
    r->len = malloc((k + 1) * sizeof *r->len);
    if (!r->line || !r->len) {
        fprintf(stderr, "floor: out of memory reading %s\n", path);
        exit(1);
    }
    r->longest = 0;
    for (unsigned i = 0; i < k; i++) {
        unsigned j = i + below(k - i);
        r->line[i] = line[j];
        r->len[i] = len[j];
        line[j] = line[i];
        len[j] = len[i];
        if (r->len[i] > r->longest)
            r->longest = r->len[i];
    }
    free(line);
    free(len);
    r->count = k;
    r->next = 0;
}

/* The next line of the list into *s and *n (empty for a list without lines). */
static inline void rotate_next(struct rotate *r, const char **s, size_t *n)
{
    if (r->count == 0) {
        *s = "";
        *n = 0;
        return;
    }
    *s = r->line[r->next];
    *n = r->len[r->next];
    if (++r->next == r->count)
        r->next = 0;
}

/* Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms). */
static long days_from_civil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long)doe - 719468;
}

static inline char *two(char *p, unsigned v)
{
    p[0] = (char)('0' + v / 10);
    p[1] = (char)('0' + v % 10);
    return p + 2;
}

/* yyyy-mm-dd of a day number (years 0..9999). */
static inline char *put_day(char *p, long z)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const unsigned y = (unsigned)((long)yoe + era * 400 + (m <= 2));
    p = two(p, y / 100);
    p = two(p, y % 100);
    *p++ = '-';
    p = two(p, m);
    *p++ = '-';
    return two(p, d);
}

static void w1(long long rows)
{
    header("\"Column1\",\"Column2\"\r\n");
    for (long long r = 0; r < rows; r++) {
        char *p = room();
        *p++ = '"';
        p = digits(p, 6);
        p = text(p, "\",\"", 3);
        p = letters(p, 'A', 5 + below(6));
        p = text(p, "\"\r\n", 3);
        used = (size_t)(p - buf);
    }
}

/* W2's four values of one row; W3 goes on from where it ends. The name is left at *name. */
static inline char *w2_values(char *p, const struct row_id *id, const char **name, size_t *name_len)
{
    static const char *const hosts[] = {"example", "test", "mail"};
    static const size_t host_len[] = {7, 4, 4};
    static const char *const tlds[] = {"com", "org", "net"};
    *p++ = '"';
    p = row_id_put(p, id);
    p = text(p, "\",\"", 3);
    *name = p;
    *p++ = (char)('A' + below(26));
    p = letters(p, 'a', 3 + below(7));
    *name_len = (size_t)(p - *name);
    p = text(p, "\",\"", 3);
    p = letters(p, 'a', 5 + below(6));
    *p++ = '@';
    unsigned h = below(3);
    p = text(p, hosts[h], host_len[h]);
    *p++ = '.';
    p = text(p, tlds[below(3)], 3);
    p = text(p, "\",\"", 3);
    *p++ = (char)('1' + below(9));
    p = digits(p, below(5));
    *p++ = '.';
    p = digits(p, 2);
    return text(p, "\"", 1);
}

static void w2(long long rows)
{
    struct row_id id;
    row_id_init(&id);
    header("\"Id\",\"Name\",\"Email\",\"Amount\"\r\n");
    for (long long r = 0; r < rows; r++) {
        row_id_next(&id);
        const char *name;
        size_t name_len;
        char *p = w2_values(room(), &id, &name, &name_len);
        p = text(p, "\r\n", 2);
        used = (size_t)(p - buf);
    }
}

static void w3(long long rows, struct rotate *city)
{
    const long first = days_from_civil(2000, 1, 1);
    const unsigned span = (unsigned)(days_from_civil(2020, 12, 31) - first + 1);
    struct row_id id;
    row_id_init(&id);
    header("\"Id\",\"Name\",\"Email\",\"Amount\",\"City\",\"Date\",\"NameCopy\"\r\n");
    for (long long r = 0; r < rows; r++) {
        row_id_next(&id);
        const char *name, *line;
        size_t name_len, line_len;
        char *p = w2_values(room(), &id, &name, &name_len);
        rotate_next(city, &line, &line_len);
        p = text(p, ",\"", 2);
        p = text(p, line, line_len);
        p = text(p, "\",\"", 3);
        p = put_day(p, first + below(span));
        p = text(p, "\",\"", 3);
        p = text(p, name, name_len);
        p = text(p, "\"\r\n", 3);
        used = (size_t)(p - buf);
    }
}

static void w4(long long rows, struct rotate *first_names, struct rotate *last_names)
{
    static const char countries[] = "USGBDEFRESITNLPLSECA";
    const long birth_first = days_from_civil(1950, 1, 1);
    const unsigned birth_span = (unsigned)(days_from_civil(2005, 12, 31) - birth_first + 1);
    const long signup_first = days_from_civil(2015, 1, 1);
    const unsigned signup_span = (unsigned)(days_from_civil(2024, 12, 31) - signup_first + 1) * 86400u;
    struct row_id id;
    row_id_init(&id);
    header("\"id\",\"first_name\",\"last_name\",\"email\",\"phone\",\"birth_date\",\"country\","
           "\"signup_ts\"\r\n");
    for (long long r = 0; r < rows; r++) {
        row_id_next(&id);
        const char *first, *last;
        size_t first_len, last_len;
        rotate_next(first_names, &first, &first_len);
        rotate_next(last_names, &last, &last_len);
        char *p = room();
        *p++ = '"';
        p = row_id_put(p, &id);
        p = text(p, "\",\"", 3);
        p = text(p, first, first_len);
        p = text(p, "\",\"", 3);
        p = text(p, last, last_len);
        p = text(p, "\",\"", 3);
        p = text(p, first, first_len);
        *p++ = '.';
        p = text(p, last, last_len);
        p = row_id_put(p, &id);
        p = text(p, "@example.com\",\"+1-", 18);
        *p++ = (char)('2' + below(8));
        p = digits(p, 2);
        *p++ = '-';
        p = digits(p, 3);
        *p++ = '-';
        p = digits(p, 4);
        p = text(p, "\",\"", 3);
        p = put_day(p, birth_first + below(birth_span));
        p = text(p, "\",\"", 3);
        p = text(p, countries + 2 * below(10), 2);
        p = text(p, "\",\"", 3);
        const unsigned s = below(signup_span);
        p = put_day(p, signup_first + s / 86400);
        *p++ = ' ';
        const unsigned in_day = s % 86400;
        p = two(p, in_day / 3600);
        *p++ = ':';
        p = two(p, in_day / 60 % 60);
        *p++ = ':';
        p = two(p, in_day % 60);
        p = text(p, "\"\r\n", 3);
        used = (size_t)(p - buf);
    }
}

static int usage(void)
{
    fprintf(stderr, "usage: floor W1|W2|W3|W4 ROWS FILE [ROTATE_FILE...] [--seed N]\n"
                    "       (W3 takes one rotate file, W4 two: first names, last names)\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc < 4)
        return usage();
    const char *workload = argv[1];
    char *end;
    errno = 0;
    long long rows = strtoll(argv[2], &end, 10);
    if (errno || *end || end == argv[2] || rows < 0) {
        fprintf(stderr, "floor: not a row count: %s\n", argv[2]);
        return 2;
    }
    out_name = argv[3];
    const char *rotate_path[2];
    int rotates = 0, seeded = 0;
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            errno = 0;
            rng_state = strtoull(argv[++i], &end, 10);
            if (errno || *end || end == argv[i]) {
                fprintf(stderr, "floor: not a seed: %s\n", argv[i]);
                return 2;
            }
            seeded = 1;
        } else if (rotates < 2 && argv[i][0] != '-') {
            rotate_path[rotates++] = argv[i];
        } else {
            return usage();
        }
    }
    const int needed = strcmp(workload, "W3") == 0 ? 1 : strcmp(workload, "W4") == 0 ? 2 : 0;
    if (strcmp(workload, "W1") != 0 && strcmp(workload, "W2") != 0 && needed == 0) {
        fprintf(stderr, "floor: unknown workload %s (W1, W2, W3 or W4)\n", workload);
        return 2;
    }
    if (rotates != needed)
        return usage();
    if (!seeded) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        rng_state = (uint64_t)ts.tv_sec * 1000000000ULL + (uint64_t)ts.tv_nsec;
    }

    struct rotate list[2];
    size_t longest = 0;
    for (int i = 0; i < rotates; i++) {
        rotate_load(&list[i], rotate_path[i]);
        longest += list[i].longest;
    }
    /* W4 writes each name twice; the rest of a row stays below 256 bytes. */
    max_row = 256 + 2 * longest;
    if (max_row > BUF_SIZE / 2) {
        fprintf(stderr, "floor: rotate lines too long for a %d KiB buffer\n", BUF_SIZE / 1024);
        return 1;
    }

    if (strcmp(out_name, "-") == 0) {
        out_fd = 1;
        out_name = "standard output";
    } else {
        out_fd = open(out_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0)
            fail("cannot open", out_name);
    }
    if (strcmp(workload, "W1") == 0)
        w1(rows);
    else if (strcmp(workload, "W2") == 0)
        w2(rows);
    else if (strcmp(workload, "W3") == 0)
        w3(rows, &list[0]);
    else
        w4(rows, &list[0], &list[1]);
    flush_buf();
    if (out_fd != 1 && close(out_fd) != 0)
        fail("cannot close", out_name);
    return 0;
}
