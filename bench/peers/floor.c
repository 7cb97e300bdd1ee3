/* The native floor: what a hand-written program reaches on workloads W1 and W2 when it draws
   the same values as the patterns describe with a fast generator (wyrand), straight into a
   64 KiB buffer written with write(2). No pattern engine, no tags: the speed limit of the task.

   usage: floor W1|W2 ROWS FILE [SEED]        (FILE "-" is standard output)

   W1: "[0-9]{6}","[A-Z]{5,10}"
   W2: "<row>","[A-Z][a-z]{3,9}","[a-z]{5,10}@(example|test|mail)\.(com|org|net)",
       "[1-9][0-9]{0,4}\.[0-9]{2}"
   Both with a header line, every value in double quotes, CR LF after every line. */

#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BUF_SIZE = 64 * 1024, MAX_ROW = 256 };

static uint64_t rng_state;

static inline uint64_t wyrand(void)
{
    rng_state += 0xa0761d6478bd642fULL;
    __uint128_t m = (__uint128_t)rng_state * (rng_state ^ 0xe7037ed1a0b428dbULL);
    return (uint64_t)(m >> 64) ^ (uint64_t)m;
}

/* Uniform in 0..n-1 by the multiply-shift reduction; the bias is below 2^-58 for these n. */
static inline unsigned below(unsigned n)
{
    return (unsigned)(((__uint128_t)wyrand() * n) >> 64);
}

static char buf[BUF_SIZE];
static size_t used;
static int out_fd;
static const char *out_name;

static void flush_buf(void)
{
    size_t done = 0;
    while (done < used) {
        ssize_t n = write(out_fd, buf + done, used - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "floor: cannot write %s: %s\n", out_name, strerror(errno));
            exit(1);
        }
        done += (size_t)n;
    }
    used = 0;
}

static inline char *room(void)
{
    if (used + MAX_ROW > BUF_SIZE)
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

static void w1(long long rows)
{
    static const char header[] = "\"Column1\",\"Column2\"\r\n";
    char *p = text(room(), header, sizeof header - 1);
    used = (size_t)(p - buf);
    for (long long r = 0; r < rows; r++) {
        p = room();
        *p++ = '"';
        p = digits(p, 6);
        p = text(p, "\",\"", 3);
        p = letters(p, 'A', 5 + below(6));
        p = text(p, "\"\r\n", 3);
        used = (size_t)(p - buf);
    }
}

static void w2(long long rows)
{
    static const char header[] = "\"Id\",\"Name\",\"Email\",\"Amount\"\r\n";
    static const char *const hosts[] = {"example", "test", "mail"};
    static const size_t host_len[] = {7, 4, 4};
    static const char *const tlds[] = {"com", "org", "net"};
    /* The row number as ASCII, right-aligned, incremented in place. */
    char id[24];
    memset(id, '0', sizeof id);
    size_t id_start = sizeof id;

    char *p = text(room(), header, sizeof header - 1);
    used = (size_t)(p - buf);
    for (long long r = 0; r < rows; r++) {
        size_t i = sizeof id;
        while (i > 0 && id[i - 1] == '9')
            id[--i] = '0';
        if (i == 0)
            break; /* beyond 24 digits: cannot happen for a long long count */
        id[i - 1]++;
        if (i - 1 < id_start)
            id_start = i - 1;

        p = room();
        *p++ = '"';
        p = text(p, id + id_start, sizeof id - id_start);
        p = text(p, "\",\"", 3);
        *p++ = (char)('A' + below(26));
        p = letters(p, 'a', 3 + below(7));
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
        p = text(p, "\"\r\n", 3);
        used = (size_t)(p - buf);
    }
}

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5) {
        fprintf(stderr, "usage: floor W1|W2 ROWS FILE [SEED]\n");
        return 2;
    }
    char *end;
    errno = 0;
    long long rows = strtoll(argv[2], &end, 10);
    if (errno || *end || rows < 0) {
        fprintf(stderr, "floor: not a row count: %s\n", argv[2]);
        return 2;
    }
    if (argc == 5) {
        rng_state = strtoull(argv[4], NULL, 10);
    } else {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        rng_state = (uint64_t)ts.tv_sec * 1000000000ULL + (uint64_t)ts.tv_nsec;
    }
    out_name = argv[3];
    if (strcmp(out_name, "-") == 0) {
        out_fd = 1;
        out_name = "standard output";
    } else {
        out_fd = open(out_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0) {
            fprintf(stderr, "floor: cannot open %s: %s\n", out_name, strerror(errno));
            return 1;
        }
    }
    if (strcmp(argv[1], "W1") == 0)
        w1(rows);
    else if (strcmp(argv[1], "W2") == 0)
        w2(rows);
    else {
        fprintf(stderr, "floor: unknown workload %s (W1 or W2)\n", argv[1]);
        return 2;
    }
    flush_buf();
    if (out_fd != 1 && close(out_fd) != 0) {
        fprintf(stderr, "floor: cannot close %s: %s\n", out_name, strerror(errno));
        return 1;
    }
    return 0;
}
