// Ports: decoding, line and column counting, unreading, sinks, opening files,
// current ports and the port primitives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

std::string chars_of(port::Port& p) {
    std::string out;
    for (std::int32_t c; (c = p.read_char()) >= 0;) out += (out.empty() ? "" : " ") + std::to_string(c);
    return out;
}

std::string place(const port::Port& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

// A fresh empty folder for one test's files.
std::string scratch_dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrun-port-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(Port, DecodingCountingAndUnreading) {
    auto r = run([] {
        using namespace value;
        std::vector<std::string> out;
        auto in = [](std::string_view bytes) { return port::as_port(port::open_input_string(bytes)); };
        // Malformed UTF-8 reads byte by byte, rest() replaces it.
        out.push_back(chars_of(*in("a\xC3" "b")));
        out.push_back(in("a\xC3" "b")->rest() == "a\xEF\xBF\xBD" "b" ? "lossy" : "raw");
        out.push_back(chars_of(*in("\xE2\x82")));
        // Tabs, carriage return, backspace and bell.
        port::Port* p = in("abc\t\t\r\b\ax\ny");
        std::vector<std::string> cols;
        while (p->read_char() >= 0) cols.push_back(std::to_string(p->column));
        std::string joined;
        for (auto& c : cols) joined += c + ",";
        out.push_back(joined + place(*p));
        // Unreading y and the line feed: line goes back, the column only drops by one.
        p->unread_char('y');
        p->unread_char('\n');
        out.push_back(place(*p));
        port::Port* fresh = in("z");
        fresh->unread_char('\n');
        out.push_back(place(*fresh));
        // The same character moves back; another one is inserted in front.
        port::Port* q = in("ab");
        q->read_char();
        q->unread_char('a');
        out.push_back(std::to_string(q->pos) + " " + std::string(q->input()));
        q->read_char();
        q->unread_char(U'\u00e9');
        std::string at = std::to_string(q->pos);
        out.push_back(at + " " + chars_of(*q));
        // Unreading on borrowed text copies it first.
        std::string text = "xy";
        port::Port* b = port::as_port(port::open_input_static(text, kFalse));
        b->read_char();
        b->unread_char('q');
        std::string rest = chars_of(*b);
        out.push_back(text + " " + rest);
        // Latin-1 decodes every byte as one character.
        port::Port* l = in("\xC3\xA9");
        l->encoding = port::Encoding::Latin1;
        out.push_back(chars_of(*l));
        // read_line
        port::Port* lines = in("abc");
        auto l1 = port::read_line(*lines);
        auto l2 = port::read_line(*lines);
        out.push_back(*l1 + "|" + (l2 ? "line" : "none") + "|" + *port::read_line(*in("\n")) + "|");
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"97 195 98", "lossy", "226 130", "1,2,3,8,16,0,0,0,1,0,1,1:1", "0:0",
                                           "-1:0", "0 ab", "1 233 98", "xy 113 121", "195 169", "abc|none||"}));
}

TEST(Port, SinksAndOutputColumn) {
    std::string dir = scratch_dir("sinks");
    auto r = run([&] {
        using namespace value;
        std::vector<std::string> out;
        Value sv = port::open_output_string();
        port::Port* s = port::as_port(sv);
        s->write_str("h\u00e9llo");
        out.push_back(std::to_string(s->position()) + " " + std::to_string(s->out_column));
        s->write_str("\tx\n");
        out.push_back(std::to_string(s->out_column) + " " + std::to_string(s->line));
        Value lv = port::open_output_string();
        port::Port* l = port::as_port(lv);
        l->encoding = port::Encoding::Latin1;
        l->write_str("\u00e9\u4e2d");
        out.push_back(std::to_string(l->out_column) + " " + std::to_string(l->sink.bytes.size()) + " " +
                      std::to_string(static_cast<unsigned char>(l->sink.bytes[0])) + l->sink.bytes.substr(1));
        // A closed string port keeps collecting; closing twice is quiet.
        s->close();
        s->close();
        s->write_str("!");
        out.push_back(std::to_string(s->closed) + " " + *s->buffer_contents());
        // A file port's buffer reaches the file on close; later writes vanish.
        Value fv = port::open_output_file(dir + "/f.txt", false);
        port::Port* f = port::as_port(fv);
        f->write_str("data");
        out.push_back(slurp(dir + "/f.txt") + "|");
        f->close();
        f->write_str("more");
        out.push_back(slurp(dir + "/f.txt") + "|");
        // flush_all brings an unclosed file to disk.
        Value gv = port::open_output_file(dir + "/g.txt", false);
        port::as_port(gv)->write_str("tail");
        port::flush_all();
        out.push_back(slurp(dir + "/g.txt"));
        // Writing to a port without output fails.
        Value in = port::open_input_string("x");
        bool ok = port::as_port(in)->write_str("y");
        out.push_back(std::string(ok ? "ok " : "failed ") + error::describe(error::pending().first, error::pending().second));
        for (const char* name : {"ISO_8859-1", "Latin-1", "US-ASCII", "UTF-16", "utf8", ""})
            out.push_back(std::string(port::encoding_name(port::encoding_from_name(name))));
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"6 5", "0 0", "2 2 233?", "1 h\u00e9llo\tx\n!", "|", "data|", "tail",
                                           "failed In procedure write: port is not open for output", "ISO-8859-1",
                                           "ISO-8859-1", "ISO-8859-1", "UTF-8", "UTF-8", "UTF-8"}));
}

TEST(Port, ReadingPrimitives) {
    std::vector<Case> cases = {
        {"(define (cols s) (let ((p (open-input-string s))) (let loop ((acc '())) (if (eof-object? (read-char p))"
         " (reverse (cons (cons (port-line p) (port-column p)) acc)) (loop (cons (port-column p) acc))))))",
         "#<unspecified>"},
        {"(cols \"ab\\tc\\rd\\b\\be\\nf\")", "(1 2 8 9 0 1 0 0 1 0 1 (1 . 1))"},
        {"(let ((p (open-input-string \"a\\r\\nb\"))) (list (read-line p) (read-line p) (read-line p)))",
         "(\"a\\r\" \"b\" #<eof>)"},
        {"(let ((p (open-input-string \"\\nx\\n\"))) (list (read-line p 'concat) (get-line p) (read-line p)))",
         "(\"\" \"x\" #<eof>)"},
        {"(let ((p (open-input-string \"x,y\"))) (list (read-delimited \",;\" p) (read-delimited \",;\" p) (read-delimited \",;\" p)))",
         "(\"x\" \"y\" #<eof>)"},
        {"(let ((p (open-input-string \"h\u00e9llo\"))) (list (read-string 0 p) (read-string 2 p) (read-string p) (read-string p) (get-string-all p)))",
         "(\"\" \"h\u00e9\" \"llo\" \"\" \"\")"},
        {"(let ((p (open-input-string \"\"))) (list (get-string-n p 0) (get-string-n p 2)))", "(\"\" #<eof>)"},
        {"(get-string-n (open-input-string \"abc\") -1)", "ERROR wrong-type-arg: In procedure get-string-n: Wrong type argument in position 2: -1"},
        {"(let ((p (open-bytevector-input-port #vu8(1 2 200)))) (list (lookahead-u8 p) (lookahead-u8 p) (get-u8 p) (port-column p)"
         " (get-bytevector-n p 1) (get-bytevector-all p) (get-bytevector-all p) (get-bytevector-n p 0) (get-u8 p) (port-encoding p)))",
         "(1 1 1 0 #vu8(2) #vu8(200) #<eof> #vu8() #<eof> \"ISO-8859-1\")"},
        {"(let ((p (open-input-string \"a\\nb\"))) (read-char p) (read-char p) (let ((l (port-line p))) (unread-char #\\newline p) (list l (port-line p) (read-char p))))",
         "(1 0 #\\newline)"},
        {"(let ((p (open-input-string \"z\"))) (unread-string \"xy\" p) (list (read-char p) (read-char p) (read-char p)))", "(#\\x #\\y #\\z)"},
        {"(unread-char \"x\" (open-input-string \"\"))", "ERROR wrong-type-arg: In procedure unread-char: Wrong type argument in position 1: \"x\""},
        {"(read-char (open-output-string))",
         "ERROR wrong-type-arg: In procedure read-char: Wrong type argument in position 1 (expecting input port): #<output: string>"},
        {"(let ((p (open-input-string \"abc\"))) (read-char p) (list (drain-input p) (read-char p)))", "(\"bc\" #<eof>)"},
        {"(let ((p (open-input-string \"(a b) 7\"))) (list (read p) (read p) (read p)))", "((a b) 7 #<eof>)"},
        // Soft port input: characters until the reader stops, and a deferred error.
        {"(define n 0) (define sp (make-soft-port (vector #f #f #f (lambda () (set! n (+ n 1)) (if (= n 1) #\\x #f)) #f) \"r\"))"
         "(list (read-char sp) (read-char sp) (input-port? sp) (output-port? sp))",
         "(#\\x #<eof> #t #f)"},
        {"(define bad (make-soft-port (vector #f #f #f (lambda () (error \"soft failure\")) #f) \"r\")) (get-char bad)", "#<eof>"},
        {"(read-char bad)", "ERROR misc-error: soft failure"},
        {"(let ((p (open-input-string \"0123456789\"))) (list (seek p -5 SEEK_SET) (seek p 100 SEEK_END) (seek p 3 SEEK_SET)"
         " (seek p 2 SEEK_CUR) (seek p -1 7) (ftell p)))",
         "(0 10 3 5 9 9)"},
        {"(let ((p (open-output-string))) (display \"h\u00e9\" p) (list (seek p 0 SEEK_SET) (ftell p)))", "(3 3)"},
        {"(seek (open-input-string \"x\") 'a SEEK_SET)", "ERROR wrong-type-arg: In procedure seek: Wrong type argument in position 1: #<input: string>"},
    };
    EXPECT_CASES_USING("(kscheme rdelim) (kscheme textual-ports) (kscheme binary-ports) ((scheme base) #:select (write-string))", cases);
}

TEST(Port, WritingAndStringPorts) {
    std::vector<Case> cases = {
        {"(call-with-output-string (lambda (p) (write \"a\" p) (display \"a\" p) (write-char #\\b p) (newline p)"
         " (write-line '(1 \"2\") p) (write-string \"s\" p) (put-string p \"t\") (put-char p #\\u)))",
         "\"\\\"a\\\"ab\\n(1 2)\\nstu\""},
        {"(with-output-to-string (lambda () (display 1 #t) (write-char #\\x)))", "\"1x\""},
        {"(write-char \"x\" 5)", "ERROR wrong-type-arg: In procedure write-char: Wrong type argument in position 1: \"x\""},
        {"(put-u8 (open-output-string) 256)", "ERROR wrong-type-arg: In procedure put-u8: Wrong type argument in position 2: 256"},
        {"(call-with-values (lambda () (open-bytevector-output-port))"
         " (lambda (p get) (put-u8 p 7) (put-bytevector p #vu8(1 2 3 4) 1 2) (put-bytevector p #vu8(1 2 3 4) 10)"
         " (put-bytevector p #vu8(1 2 3 4) 0 -1) (write-char (integer->char #x4e2d) p) (list (get) (get))))",
         "(#vu8(7 2 3 63) #vu8())"},
        {"(get-output-string (open-input-string \"x\"))",
         "ERROR wrong-type-arg: In procedure get-output-string: Wrong type argument in position 1 (expecting string port): #<input: string>"},
        {"(open-input-string 5)", "ERROR wrong-type-arg: In procedure open-input-string: Wrong type argument in position 1 (expecting string): 5"},
        {"(list (with-input-from-string \"abc\" read-char) (call-with-input-string \"(1)\" read))", "(#\\a (1))"},
        {"(define saved (current-output-port))"
         "(catch #t (lambda () (with-output-to-string (lambda () (error \"x\")))) (lambda k 'caught))"
         "(eq? saved (current-output-port))",
         "#t"},
        {"(catch #t (lambda () (with-output-to-port (open-output-string) (lambda () (error \"x\")))) (lambda k 'caught))"
         "(eq? saved (current-output-port))",
         "#t"},
        {"(define e (current-error-port)) (define w (current-warning-port)) (set-current-error-port (open-output-string))"
         "(let ((same (eq? w (current-warning-port)))) (set-current-error-port e) same)",
         "#t"},
        {"(define old (set-current-output-port 5)) (define r (catch #t (lambda () (display 1)) (lambda (k . a) (cadr a))))"
         "(set-current-output-port old) r",
         "\"Wrong type argument in position ~A (expecting ~A): ~S\""},
        {"(list (fileno (open-output-string)) (fileno (open-input-string \"\")) (fileno 'x) (fileno (current-error-port))"
         " (file-port? (current-output-port)) (file-port? (open-input-string \"\")) (port-closed? 'x)"
         " (port-filename (current-output-port)) (port-filename (open-input-string \"\")))",
         "(1 0 0 2 #t #f #f \"standard output\" #f)"},
        {"(let ((p (open-input-string \"\"))) (set-port-encoding! p \"latin_1\") (port-encoding p))", "\"ISO-8859-1\""},
        {"(set-port-encoding! (open-input-string \"\") 'latin1)",
         "ERROR wrong-type-arg: In procedure set-port-encoding!: Wrong type argument in position 2: latin1"},
        {"(let ((p (open-output-string))) (display \"abc\" p) (set-port-column! p 5) (set-port-line! p 9) (list (port-column p) (port-line p)))",
         "(3 9)"},
        {"(set-port-line! 'x 1)", "ERROR wrong-type-arg: In procedure set-port-line!: Wrong type argument in position 1: x"},
        {"(list (close 3) (close-port 'x) (port-closed? (let ((p (open-input-string \"\"))) (close-port p) p)))", "(#t #t #t)"},
        {"(close \"x\")", "ERROR wrong-type-arg: In procedure close: Wrong type argument in position 1 (expecting exact integer): \"x\""},
        {"(make-soft-port (vector 1 2 3 4) \"w\")", "ERROR wrong-type-arg: In procedure make-soft-port: Wrong type argument in position 1: #(1 2 3 4)"},
        {"(let ((p (make-soft-port (vector #f #f #f #f #f) \"x\"))) (list (input-port? p) (output-port? p)))", "(#f #f)"},
        {"(define calls '()) (define so (make-soft-port (vector #f (lambda (s) (set! calls (cons s calls))) #f #f #f) \"w\"))"
         "(display \"abc\" so) calls",
         "(\"abc\")"},
        {"(let ((v (%make-void-port \"w\"))) (display \"gone\" v) (list v (output-port? v)))", "(#<output: string> #t)"},
        {"(list (open-input-string \"x\") (current-output-port))", "(#<input: string> #<output: standard output>)"},
    };
    EXPECT_CASES_USING("(kscheme rdelim) (kscheme textual-ports) (kscheme binary-ports) ((scheme base) #:select (write-string))", cases);
}

TEST(Port, FilePorts) {
    std::string dir = scratch_dir("files");
    std::vector<Case> cases = {
        {"(define dir \"", ""},
        {"(open-input-file (string-append dir \"/missing\"))", ""},
        {"(with-output-to-file (string-append dir \"/a.txt\") (lambda () (display \"x\u00e9\u4e2d\")))"
         "(call-with-input-file (string-append dir \"/a.txt\") read-line)",
         "\"x\u00e9\u4e2d\""},
        {"(let ((p (open-file (string-append dir \"/a.txt\") \"ab\"))) (display \"\u00e9\u4e2d\" p) (close-port p))"
         "(let ((p (open-input-file (string-append dir \"/a.txt\") #:encoding \"latin1\"))) (list (port-encoding p) (string-length (read-line p))))",
         "(\"ISO-8859-1\" 8)"},
        {"(port-encoding (open-input-file (string-append dir \"/a.txt\") #:encoding 'latin1))", "\"UTF-8\""},
        {"(let ((p (open-file (string-append dir \"/a.txt\") \"r+\"))) (list (input-port? p) (output-port? p) (file-port? p)))", "(#t #f #t)"},
        {"(catch #t (lambda () (with-output-to-file (string-append dir \"/b.txt\") (lambda () (display \"kept\") (error \"x\"))))"
         " (lambda k #f)) (call-with-input-file (string-append dir \"/b.txt\") read-line)",
         "\"kept\""},
        {"(define p (with-input-from-file (string-append dir \"/b.txt\") (lambda () (current-input-port)))) (list (port-closed? p) (read-char p))",
         "(#f #\\k)"},
        {"(open (string-append dir \"/c.txt\") O_CREAT)",
         "ERROR system-error: In procedure open-fdes: creating or truncating a file requires write or append access"},
        {"(let ((p (open (string-append dir \"/c.txt\") (+ O_CREAT O_RDWR)))) (list (input-port? p) (output-port? p)))", "(#f #t)"},
        {"(open (string-append dir \"/c.txt\") (+ O_CREAT O_EXCL O_WRONLY))", "ERROR system-error: In procedure open-fdes: File exists (os error 17)"},
        {"(open (string-append dir \"/c.txt\") (+ O_APPEND O_TRUNC O_WRONLY))",
         "ERROR system-error: In procedure open-fdes: append and truncate cannot both be enabled"},
        {"(open (string-append dir \"/c.txt\") 'x)", "ERROR wrong-type-arg: In procedure open: Wrong type argument in position 2 (expecting exact integer): x"},
        {"(catch 'system-error (lambda () (open-input-file dir)) (lambda (k s m a rest) (list s rest (string=? (car a) \"No such file or directory\"))))",
         "(\"open-file\" (21) #f)"},
    };
    std::string define = "(define dir \"" + dir + "\")";
    cases[0] = {define.c_str(), "#<unspecified>"};
    std::string missing = "ERROR system-error: In procedure open-file: No such file or directory: \"" + dir + "/missing\"";
    cases[1].expected = missing.c_str();
    EXPECT_CASES_USING("(kscheme rdelim)", cases);
}

TEST(Port, CaptureOutputRestoresTheCurrentPort) {
    auto r = run([] {
        using namespace value;
        std::vector<std::string> out;
        Value before = port::current_output_port();
        Value shows = eval::eval_str("(lambda (x) (display x))");
        out.push_back(port::capture_output(shows, Value::fixnum(42)).value_or("none"));
        out.push_back(port::current_output_port() == before ? "restored" : "changed");
        Value fails = eval::eval_str("(lambda (x) (display x) (error \"boom\"))");
        out.push_back(port::capture_output(fails, Value::fixnum(1)).value_or("none"));
        out.push_back(port::current_output_port() == before ? "restored" : "changed");
        Value arg = kTrue;
        out.push_back(port::output_port_arg("display", &arg, 1, 0) == before ? "current" : "other");
        Value in = port::open_input_string("");
        out.push_back(port::output_port_arg("display", &in, 1, 0).failed()
                          ? error::describe(error::pending().first, error::pending().second)
                          : "accepted");
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"42", "restored", "none", "restored", "current",
                                           "In procedure display: Wrong type argument in position 1 (expecting output port): #<input: string>"}));
}
