#pragma once

// What a change to a store that can be read but not written answers, by why it cannot be: the
// words the user reads, each with the one thing that ends it.

#include <map>
#include <string>

namespace harvo::testing {

inline const std::map<std::string, std::string> kReadOnlyRefusals = {
    {"rights",
     "店のデータを書きかえる許可がないため、変更は保存できません。店のデータとそのフォルダーを読み書きできるように"
     "してから、このソフトを閉じて、もう一度開いてください。"},
    {"not_writable",
     "店のデータを置いている場所が書き込めない場所のため、変更は保存できません。書き込めるディスクやフォルダーに"
     "してから、このソフトを閉じて、もう一度開いてください。"},
    {"full",
     "店のデータを置いている場所に空きが足りないため、変更は保存できません。空きを作ってから、このソフトを閉じて、"
     "もう一度開いてください。"},
    {"disk",
     "店のデータを置いている場所に書き込めないため、変更は保存できません。パソコンを再起動してから、このソフトを"
     "もう一度開いてください。"},
    {"temporary_full",
     "パソコンの一時フォルダーに空きが足りないため、店のデータを読み込めません。変更も保存できません。いらない"
     "ファイルを消すなどして空きを作ってから、もう一度開いてください。"},
    {"temporary_unusable",
     "パソコンの一時フォルダーを使えないため、店のデータを読み込めません。変更も保存できません。一時フォルダーが"
     "あって書き込めるようにしてから（わからないときは、パソコンの管理者にご相談ください）、このソフトを閉じて、"
     "もう一度開いてください。"},
    {"",
     "店のデータに書き込めないため、変更は保存できません。データの置き場を書き込めるようにしてから、このソフトを"
     "閉じて、もう一度開いてください。"},
};

// The reply to such a change, with its kind.
inline std::string read_only_refusal(const std::string& cause) {
  return R"({"err":")" + kReadOnlyRefusals.at(cause) + R"(","kind":"place"})";
}

}  // namespace harvo::testing
