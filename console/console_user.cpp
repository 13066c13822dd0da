/*
 * Shows messages on the terminal and gets the answers to them, typed by the user or taken from the
 * options. Messages and errors go through Print, and a yes/no message then goes on to Ask. A
 * question or terminal password prompt that goes without an answer under the no-input option sets
 * the context's unanswered flag, as does input ending at a question, and later questions then come
 * back as no. A piped password takes its own path, which reads one line.
 */
#include "console/console_user.h"

#include <algorithm>
#include <cctype>

#include "console/file_list_commands.h"
#include "db/db_error_text.h"
#include "recovery/questions.h"
#include "ui/resource_ids.h"

namespace console {

namespace {

constexpr unsigned kButtonsMask = 0x0Fu;
constexpr unsigned kYesNoButtons = 4;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string Trimmed(std::string_view text) {
    // std::isspace needs a value in the unsigned char range, hence the casts. Tabs and carriage
    // returns go too, so the reply "y\r" still reads as yes.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// Returns text with every line after the first indented by indent spaces.
std::string Indented(const std::string& text, std::size_t indent) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out.append(indent, ' ');
    }
    return out;
}

}  // namespace

bool IsYes(std::string_view reply) {
    const std::string r = Lower(Trimmed(reply));
    return r == "y" || r == "yes" || r == "j" || r == "ja";
}

bool IsNo(std::string_view reply) {
    const std::string r = Lower(Trimmed(reply));
    return r == "n" || r == "no" || r == "nein";
}

std::string ConsoleUser::LoadString(unsigned id) { return m_context.texts.String(id); }

void ConsoleUser::Print(const std::string& heading, const std::string& text) {
    m_strLastMessage = heading + " " + text;
    // The blank after the heading counts in the indent: under "[12]" further lines get 5 spaces
    // and line up with the text above.
    m_context.terminal.Write("\n" + heading + " " + Indented(text, heading.size() + 1) + "\n");
}

int ConsoleUser::ShowMessage(ui::Window*, unsigned id, unsigned type,
                             const std::vector<std::string>& insertions) {
    Print("[" + std::to_string(id) + "]", m_context.texts.Format(id, insertions));
    // The button set sits in the low four bits and only the value 4 asks: 0x24 & 0x0F is 4 and
    // goes to Ask. Other sets return kIdOk at once, without waiting for the user.
    if ((type & kButtonsMask) != kYesNoButtons) return ui::kIdOk;
    return Ask(id, (type & ui::kMbDefaultButton2) != 0 ? ui::kIdNo : ui::kIdYes);
}

// The order of the tests matters: a run already unanswered declines first, then --yes applies,
// then the no-input rule, and only then is the user asked. So --yes still answers when noInput is
// set.
int ConsoleUser::Ask(unsigned id, int byDefault) {
    Terminal& term = m_context.terminal;
    const LanguageTexts& texts = m_context.texts;
    const recovery::QuestionInfo question = recovery::QuestionFor(id);
    if (m_context.unanswered) return ui::kIdNo;  // the run is ending: nothing goes on
    const Answers& answers = m_context.answers;
    // A question that loses committed rows needs both options; with --yes alone it falls through
    // to the no-input test or the prompt.
    if (answers.yes && (!question.losesCommitted || answers.acceptLoss)) {
        const std::string option = question.losesCommitted ? "--yes --accept-loss" : "--yes";
        const std::string answer = question.goOn == ui::kIdYes ? "Yes" : "No";
        term.Write(texts.Format(ids::kStrConAnsweredBy, {answer, option}) + "\n");
        return question.goOn;
    }
    if (answers.noInput) {
        m_context.unanswered = true;
        term.Write(texts.String(ids::kStrConUnanswered) + "\n");
        return ui::kIdNo;
    }
    for (;;) {
        term.Write(
            texts.String(byDefault == ui::kIdYes ? ids::kStrConYesNoYes : ids::kStrConYesNo) + " ");
        const std::optional<std::string> reply = term.ReadLine();
        if (!reply) {
            // The input ended: nobody is there to answer.
            m_context.unanswered = true;
            term.Write("\n" + texts.String(ids::kStrConUnanswered) + "\n");
            return ui::kIdNo;
        }
        if (IsYes(*reply)) return ui::kIdYes;
        if (IsNo(*reply)) return ui::kIdNo;
        if (Trimmed(*reply).empty()) return byDefault;  // Enter, as on the default button
        term.Write(texts.Format(ids::kStrConUnknown, {*reply}) + "\n");
    }
}

int ConsoleUser::ShowText(ui::Window*, const std::string& text, unsigned) {
    Print("[-]", text);
    return ui::kIdOk;
}

void ConsoleUser::ShowDbError(const ui::DbErrorSource& source, int code, ui::Window*) {
    const LanguageTexts& texts = m_context.texts;
    const std::string text =
        db::DbErrorText(source, code, [&texts](unsigned id) { return texts.String(id); });
    Print("[ZAN-" + std::to_string(code) + "]", text);
}

bool ConsoleUser::PromptPassword(ui::Window*, std::string& password) {
    Terminal& term = m_context.terminal;
    std::optional<std::string> typed;
    if (term.InputIsTerminal()) {
        // The no-input rule covers only a password typed at a terminal; a piped one is read even
        // when it is set.
        if (m_context.answers.noInput || m_context.unanswered) {
            m_context.unanswered = true;
            term.Write(m_context.texts.String(ids::kStrConNoPassword) + "\n");
            return false;
        }
        term.Write(m_context.texts.String(ids::kStrConPassword));
        typed = term.ReadSecret();
    } else if (!m_bPasswordLineTaken) {
        // A piped password is its input's first line, and is given once: a
        // second prompt means it was refused.
        m_bPasswordLineTaken = true;
        typed = term.ReadLine();
    }
    // A second piped prompt ends here with password untouched. An empty line still counts as a
    // password and returns true.
    if (!typed) return false;
    password = *typed;
    return true;
}

bool ConsoleUser::RunDbFilesDialog(ui::Window*, std::vector<std::string>& dataFiles,
                                   std::vector<std::string>& logFiles,
                                   std::vector<uint32_t>& logGroups,
                                   std::vector<std::string>& ctlFiles) {
    FileListCommands commands(m_context, dataFiles, logFiles, logGroups, ctlFiles);
    return commands.Run();
}

}  // namespace console
