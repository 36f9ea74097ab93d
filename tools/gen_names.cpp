// gen_names: writes the display names that computer opponents and leaderboard
// rows draw from, as the JSON object {"names": [...]}, one name per line.
//
//   gen_names [out_file]        (default: assets/Texts/NamesList.json)
//
// Names are assembled from the fixed word lists below by a fixed-seed
// xorshift generator, so every run writes the same file. Every name is 3 to 14
// characters of ASCII letters, digits and underscore, so that any font can
// draw it and it never needs escaping, and no two names differ only in case or
// underscores. No word is used more than a few times, so a leaderboard page
// does not fill up with variations on one word.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kTarget = 300;
constexpr std::size_t kMinimum = 200;
constexpr int kMaxUsesPerWord = 3;
constexpr std::size_t kMinLength = 3;
constexpr std::size_t kMaxLength = 14;

// Given names from many languages, in plain ASCII spelling.
constexpr std::string_view kFirstNames[] = {
    // English, Irish, Scottish
    "Tom", "Jack", "Emma", "Olivia", "Liam", "Noah", "Ava", "Mia", "Ella", "Sam", "Ben", "Lucy", "Grace", "Harry",
    "Leo", "Max", "Zoe", "Ruby", "Finn", "Oscar", "Niamh", "Ciaran", "Sean", "Aoife", "Rory", "Isla", "Callum",
    // Spanish, Portuguese
    "Diego", "Lucia", "Mateo", "Sofia", "Carlos", "Elena", "Javi", "Marta", "Pablo", "Ines", "Rafa", "Joao",
    "Bruno", "Thiago", "Larissa", "Camila", "Pedro",
    // French, German, Dutch, Italian
    "Louis", "Chloe", "Hugo", "Manon", "Lea", "Jules", "Remi", "Amelie", "Lukas", "Jonas", "Mila", "Anke", "Bram",
    "Jannik", "Marco", "Giulia", "Luca", "Chiara", "Matteo", "Paolo", "Sara",
    // Nordic, Finnish, Hungarian, Romanian
    "Astrid", "Erik", "Freya", "Lars", "Sigrid", "Nils", "Ingrid", "Mikko", "Aino", "Bence", "Reka", "Andrei",
    "Ioana",
    // Slavic, Greek
    "Ivan", "Olga", "Dmitri", "Katya", "Pavel", "Nadia", "Milos", "Zoran", "Anya", "Nikos", "Eleni", "Yannis",
    "Kostas",
    // Turkish, Arabic, Persian, Hebrew
    "Emre", "Elif", "Mert", "Zeynep", "Kerem", "Ayla", "Omar", "Layla", "Karim", "Yasmin", "Tariq", "Amira",
    "Samir", "Nour", "Zaid", "Arash", "Shirin", "Reza", "Parisa", "Noa", "Eitan", "Yael", "Tamar",
    // South Asian
    "Arjun", "Priya", "Ravi", "Ananya", "Vikram", "Neha", "Rohan", "Isha", "Dev", "Kavya", "Sanjay", "Meera",
    // East and South-East Asian
    "Wei", "Mei", "Jun", "Lin", "Hao", "Ming", "Ling", "Tao", "Kenji", "Yuki", "Haruto", "Sakura", "Ren", "Aiko",
    "Daiki", "Hana", "Kaito", "Riku", "Kira", "Minjun", "Jiwoo", "Hyun", "Jisoo", "Sora", "Minh", "Linh", "Anh",
    "Somchai", "Mali", "Ramon", "Joy", "Marisol",
    // African
    "Amara", "Kofi", "Zola", "Chidi", "Ngozi", "Kwame", "Ayo", "Thabo", "Nia", "Femi", "Sipho", "Amina",
    "Jabari", "Zuri", "Imani", "Tendai", "Kemi", "Lerato",
    // Pacific, Americas
    "Kai", "Leilani", "Tane", "Mana", "Koa", "Tala", "Inti", "Paloma", "Yara",
};

constexpr std::string_view kAdjectives[] = {
    "Night", "Silent", "Lucky", "Crazy", "Iron", "Swift", "Shadow", "Red", "Blue", "Dark", "Mad", "Wild",
    "Happy", "Lazy", "Sneaky", "Grumpy", "Brave", "Fuzzy", "Tiny", "Mega", "Super", "Turbo", "Epic", "Hyper",
    "Frost", "Golden", "Salty", "Spicy", "Cosmic", "Rusty", "Sly", "Big", "Mighty", "Rapid", "Stormy", "Neon",
    "Pixel", "Chill", "Wobbly", "Jolly", "Steel", "Fire", "Ice", "Sleepy", "Bouncy", "Lone", "Angry", "Noble",
};

constexpr std::string_view kNouns[] = {
    "Owl", "Fox", "Wolf", "Tiger", "Panda", "Ninja", "Knight", "Bear", "Hawk", "Viper", "Falcon", "Dragon",
    "Ghost", "Storm", "Blade", "Fist", "Brawler", "Rider", "Hunter", "Shark", "Cobra", "Raven", "Panther",
    "Llama", "Potato", "Noodle", "Pickle", "Waffle", "Taco", "Badger", "Goat", "Moose", "Yeti", "Rocket",
    "Comet", "Bolt", "Hammer", "Tank", "Boxer", "Slugger", "Champ", "Legend", "Boss", "Chief", "Duck",
    "Penguin", "Otter", "Gecko", "Kraken", "Golem", "Monk", "Pirate", "Viking", "Samurai", "Ronin", "Jester",
    "Wizard", "Goblin", "Puncher", "Bruiser", "Lynx", "Bison", "Mango", "Biscuit",
};

// Short words that go in front of a given name: "BigTom", "ItsMila". None of
// them carries a gender, since they are paired with any name.
constexpr std::string_view kNamePrefixes[] = {
    "Big", "Lil", "Captain", "Doc", "DJ", "Its", "Just", "Real", "Coach", "Agent", "Chef", "Kid", "Pro",
};

// Numbers that show up at the end of handles. Left out on purpose: the few
// that read as crude or as hate-group codes.
constexpr int kFavouriteNumbers[] = {7, 11, 13, 21, 23, 77, 99, 101, 123, 321, 777, 999, 2000, 2010};
constexpr int kAvoidedNumbers[] = {14, 18, 28, 69, 88};

class XorShift32 {
public:
    explicit XorShift32(std::uint32_t seed) : state_(seed) {}

    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // [0, bound)
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
    bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }

    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    std::uint32_t state_;
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A candidate name and the list words it was built from, so that word usage
// can be capped.
struct Candidate {
    std::string name;
    std::vector<std::string_view> words;
};

class Builder {
public:
    explicit Builder(XorShift32& rng) : rng_(rng) {}

    Candidate Make() {
        Candidate c;
        const std::size_t pattern = rng_.Below(100);
        if (pattern < 20) {  // "Amara"
            c.name = Use(c, First());
        } else if (pattern < 34) {  // "Kira92", "Kira_92", "kira92"
            const auto first = Use(c, First());
            const bool lower = rng_.Chance(30);
            c.name = (lower ? Lower(first) : std::string(first)) + (rng_.Chance(40) ? "_" : "") + Number();
        } else if (pattern < 58) {  // "NightOwl", "Night_Owl", "nightowl"
            const std::string adjective(Use(c, Adjective()));
            const std::string noun(Use(c, Noun()));
            const std::size_t style = rng_.Below(10);
            if (style < 7) {
                c.name = adjective + noun;
            } else if (style < 9) {
                c.name = adjective + "_" + noun;
            } else {
                c.name = Lower(adjective + noun);
            }
        } else if (pattern < 66) {  // "BigTom"
            c.name = std::string(Use(c, Prefix())) + std::string(Use(c, First()));
        } else if (pattern < 74) {  // "Wolf99"
            c.name = std::string(Use(c, Noun())) + Number();
        } else if (pattern < 81) {  // "KenjiBlade", "Ava_Fox"
            c.name = std::string(Use(c, First())) + (rng_.Chance(50) ? "_" : "") + std::string(Use(c, Noun()));
        } else if (pattern < 88) {  // "LuckyDuck7"
            c.name = std::string(Use(c, Adjective())) + std::string(Use(c, Noun())) + Number();
        } else if (pattern < 94) {  // "SaraK"
            c.name = std::string(Use(c, First())) + static_cast<char>('A' + rng_.Below(26));
        } else {  // "TheGoat", "TheRealSam"
            c.name = rng_.Chance(50) ? "The" + std::string(Use(c, Noun())) : "TheReal" + std::string(Use(c, First()));
        }
        return c;
    }

private:
    std::string_view First() { return rng_.Pick(kFirstNames); }
    std::string_view Adjective() { return rng_.Pick(kAdjectives); }
    std::string_view Noun() { return rng_.Pick(kNouns); }
    std::string_view Prefix() { return rng_.Pick(kNamePrefixes); }

    static std::string_view Use(Candidate& c, std::string_view word) {
        c.words.push_back(word);
        return word;
    }

    std::string Number() {
        if (rng_.Chance(25)) return std::to_string(rng_.Pick(kFavouriteNumbers));
        for (;;) {
            const int n = 1 + static_cast<int>(rng_.Below(99));
            bool avoided = false;
            for (int bad : kAvoidedNumbers) avoided = avoided || n == bad;
            if (avoided) continue;
            // Two-digit "birth years" and the odd zero-padded single digit.
            if (n < 10 && rng_.Chance(50)) return "0" + std::to_string(n);
            return std::to_string(n);
        }
    }

    XorShift32& rng_;
};

bool IsAllowedChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsWellFormed(const std::string& name) {
    if (name.size() < kMinLength || name.size() > kMaxLength) return false;
    for (char c : name) {
        if (!IsAllowedChar(c)) return false;
    }
    // A handle reads badly when it starts or ends with an underscore.
    return name.front() != '_' && name.back() != '_';
}

// The form under which two names count as the same: "Night_Owl" and
// "nightowl" would look like copies side by side on a leaderboard.
std::string Skeleton(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::vector<std::string> Generate() {
    XorShift32 rng(0x4B4E4F43u);
    Builder builder(rng);
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::map<std::string_view, int> uses;
    for (int attempt = 0; attempt < 200000 && names.size() < kTarget; ++attempt) {
        Candidate c = builder.Make();
        if (!IsWellFormed(c.name)) continue;
        bool overused = false;
        for (std::string_view word : c.words) overused = overused || uses[word] >= kMaxUsesPerWord;
        if (overused) continue;
        if (!seen.insert(Skeleton(c.name)).second) continue;
        for (std::string_view word : c.words) ++uses[word];
        names.push_back(std::move(c.name));
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path outFile = argc > 1 ? argv[1] : "assets/Texts/NamesList.json";
    const std::vector<std::string> names = Generate();
    if (names.size() < kMinimum) {
        std::fprintf(stderr, "gen_names: only %zu names could be made\n", names.size());
        return 1;
    }
    std::error_code ec;
    if (outFile.has_parent_path()) std::filesystem::create_directories(outFile.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "gen_names: cannot create %s: %s\n", outFile.parent_path().string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Names hold no character that JSON would need escaped (see IsWellFormed).
    std::string text = "{\n  \"names\": [\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += "    \"" + names[i] + "\"" + (i + 1 < names.size() ? ",\n" : "\n");
    }
    text += "  ]\n}\n";
    std::ofstream file(outFile, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::fprintf(stderr, "gen_names: cannot write %s\n", outFile.string().c_str());
        return 1;
    }
    std::printf("%s  %zu names\n", outFile.string().c_str(), names.size());
    return 0;
}
