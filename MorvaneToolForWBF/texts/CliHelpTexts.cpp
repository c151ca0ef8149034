// The command line's help in both languages; the man pages are made from these texts.
#include "MorvaneToolForWBF/texts/CliTexts.h"

namespace texts::cli {

// Returns one of two wide raw literals through Tr, so line breaks, column spaces and quotation
// marks stay exactly as typed here. A closing parenthesis followed directly by a double quote
// would end such a literal early, so no text may contain that pair. Commands, options, JSON keys
// and exit codes are the same in both languages; the words around them and placeholders such as
// NAME are translated. A new command or action therefore needs its line in both lists, besides its
// own help below. The 60-second default lies within the 1 to 3600 that BadTimeout names.
const wchar_t* ProgramHelp() {
  return Tr(
      LR"(Usage: morvane COMMAND [ACTION] [OPTIONS]
Prepare and maintain the fingerprint security key from the command line.

Commands:
  status [--json]                 each plugged key (or the chosen one): its PIN state,
                                  key pair and fingerprints
  keys [--json]                   the serials of the plugged keys
  pin change                      change the key's PIN
  pin unblock                     set a new PIN with the administrator PIN (a locked PIN too)
  keypair generate [--yes]        generate the key pair; prints the mnemonic words once
  keypair recover [--yes]         recover the key pair from the mnemonic words
  fingers list [--json]           list the fingerprints stored in the key
  fingers enrol NAME              enrol an encryption fingerprint
  fingers bind ID | unbind ID     bind or unbind a fingerprint for encryption
  fingers delete ID               delete a fingerprint
  login-fingers list [--json]     list the system login fingerprints
  login-fingers enrol             enrol a system login fingerprint on the key's sensor
  login-fingers clear             remove every system login fingerprint
  login-fingers register          register the key for logging in to this machine

Options:
  --serial SERIAL   act on the key with this serial; needed when several keys are
                    plugged in (default: $MORVANE_SERIAL)
  --pin-stdin       read PINs (and mnemonic words) from standard input, one per line
  --finger          authenticate with a bound fingerprint instead of the PIN
  --yes             replace an existing key pair without asking
  --json            print the data as one JSON object (status, keys, fingers list and
                    enrol, login-fingers list, keypair generate)
  --timeout SECONDS how long an enrolment waits for each touch (default 60)
  -h, --help        show this help; `morvane COMMAND --help` shows a command's help
  --version         show the version

PINs and mnemonic words are never taken from the arguments or the environment: they
are read from the terminal without echo, or from standard input with --pin-stdin.
Every change to the key asks for authentication first (PIN or --finger). Texts follow
the tool's language setting; errors go to standard error; JSON keys are English.

Environment:
  MORVANE_SERIAL    the key to act on when --serial is not given

Exit status:
  0  done
  1  refused by the key or by the user (wrong PIN, Ctrl+C, timed out)
  2  usage error, or several keys plugged in and none chosen
  3  no key (none plugged in, the chosen one not plugged in, or the connection failed)
)",
      LR"(用法：morvane 命令 [动作] [选项]
在命令行上准备和维护指纹安全设备。

命令：
  status [--json]                 每个已插入的设备（或所选设备）：PIN码状态、密钥对
                                  和指纹
  keys [--json]                   已插入设备的序列号
  pin change                      修改设备的PIN码
  pin unblock                     用管理员PIN码设置新的PIN码（PIN码已锁定时也可以）
  keypair generate [--yes]        产生密钥对；助记词只输出一次
  keypair recover [--yes]         用助记词恢复密钥对
  fingers list [--json]           列出设备中存储的指纹
  fingers enrol 名称              注册加解密指纹
  fingers bind ID | unbind ID     绑定或解绑用于加解密的指纹
  fingers delete ID               删除指纹
  login-fingers list [--json]     列出系统登录指纹
  login-fingers enrol             在设备的传感器上注册系统登录指纹
  login-fingers clear             删除所有系统登录指纹
  login-fingers register          登记设备，用于登录本机

选项：
  --serial 序列号   对该序列号的设备操作；插入多个设备时必须给出
                    （默认：$MORVANE_SERIAL）
  --pin-stdin       从标准输入读取PIN码（及助记词），每行一个
  --finger          用已绑定的指纹代替PIN码进行身份验证
  --yes             不询问，直接替换已有的密钥对
  --json            以一个JSON对象输出数据（status、keys、fingers list 和 enrol、
                    login-fingers list、keypair generate）
  --timeout 秒数    注册时每次按压的等待时间（默认60）
  -h, --help        显示本帮助；`morvane 命令 --help` 显示该命令的帮助
  --version         显示版本

PIN码和助记词从不取自参数或环境变量：它们在终端上不回显地读取，或用 --pin-stdin
从标准输入读取。每次修改设备前都先进行身份验证（PIN码或 --finger）。文字随工具的
语言设置；错误输出到标准错误；JSON的键名为英文。

环境变量：
  MORVANE_SERIAL    未给出 --serial 时要操作的设备

退出状态：
  0  完成
  1  被设备或用户拒绝（PIN码错误、Ctrl+C、超时）
  2  用法错误，或插入了多个设备而未选择
  3  没有设备（未插入设备、所选设备未插入或连接失败）
)");
}

// Describes two JSON shapes that a reader of the output must tell apart: with a chosen key the
// fields stand at the top level, without one they sit in objects inside the keys list. Two plugged
// keys and no --serial, for example, give a list of two. Having several keys is thus no usage
// error here, unlike for a command that needs one key. Field names are not translated, so a
// renamed field has to change in both texts.
const wchar_t* StatusHelp() {
  return Tr(
      LR"(Usage: morvane status [--serial SERIAL] [--json]
Shows, for each plugged key or for the chosen one, its serial, whether its PIN is still
the factory one and how many tries are left, whether it holds a key pair (with the first
8 bytes of the SHA-256 of its public point), the age recipient that files are encrypted
to (see age-plugin-morvane), and its fingerprints: id, name, bound for encryption,
system login.
With --json prints one object. For a chosen key: serial, key, pinDefault,
pinRetriesLeft, pinMaxRetries, keyPair, publicKey, ageRecipient, records[id, name,
crypto, login], or key false and error. Without a choice: keys, a list of such objects
(and error when no key answers).
)",
      LR"(用法：morvane status [--serial 序列号] [--json]
对每个已插入的设备或所选设备显示：序列号，PIN码是否仍为出厂PIN码及剩余重试次数，
是否有密钥对（及其公钥点SHA-256的前8字节），文件加密所用的age接收者（见
age-plugin-morvane），以及其指纹：ID、名称、是否绑定用于加解密、是否系统登录指纹。
加 --json 时输出一个对象。选择了设备时：serial、key、pinDefault、pinRetriesLeft、
pinMaxRetries、keyPair、publicKey、ageRecipient、records[id, name, crypto, login]，
或 key 为 false 及 error。未选择时：keys，即上述对象的列表（没有设备应答时另有
error）。
)");
}

// Defines the plain and the JSON form of the same list. Two plugged keys give two lines, or one
// object whose serials list has two entries; with none plugged in the plain form is empty, so a
// script can count lines without filtering out a message. The usage line has no --serial because
// no key has to be chosen; the output supplies the values that --serial and MORVANE_SERIAL take.
const wchar_t* KeysHelp() {
  return Tr(
      LR"(Usage: morvane keys [--json]
Prints the serial of each plugged key, one a line, in the order the device library lists
them; nothing when none is plugged in. With --json: {"serials": [...]}.
)",
      LR"(用法：morvane keys [--json]
按设备库列出的顺序输出每个已插入设备的序列号，每行一个；没有插入设备时不输出。
加 --json 时输出：{"serials": [...]}。
)");
}

// The order of the PINs named here is also the order of the input lines with --pin-stdin: change
// takes old, new, new, which ThreePinsNeeded repeats in its error, and unblock asks for the
// administrator PIN first, then the new PIN twice. The limit of 6 to 16 also stands as plain words
// in NormalPinTip and FirstUsePinTip, so a changed limit means editing all three in both
// languages.
const wchar_t* PinHelp() {
  return Tr(
      LR"(Usage: morvane pin change [--serial SERIAL] [--pin-stdin]
       morvane pin unblock [--serial SERIAL] [--pin-stdin]
change asks for the old PIN, the new PIN and the new PIN again, without echo; with
--pin-stdin reads the three as lines of standard input. The new PIN has 6 to 16 letters
and digits and differs from the old one.
unblock asks for the key's administrator PIN (the software key leaves the factory with
12345678), then the new PIN twice, and sets the new PIN with all its tries, also when
wrong tries have locked the PIN; the key pair and the fingerprints stay. A wrong
administrator PIN costs one of its own tries, and once they are used up it stays locked.
)",
      LR"(用法：morvane pin change [--serial 序列号] [--pin-stdin]
      morvane pin unblock [--serial 序列号] [--pin-stdin]
change 不回显地询问旧PIN码、新PIN码和再次输入的新PIN码；加 --pin-stdin 时从标准输入
按行读取这三个PIN码。新PIN码为6到16位字母和数字，且不能与旧PIN码相同。
unblock 询问密钥的管理员PIN码（软件密钥出厂时为12345678），再询问两次新PIN码，然后
设置新PIN码并恢复全部重试次数，PIN码因错误次数太多而被锁定时也可以；密钥对和指纹
保持不变。错误的管理员PIN码消耗它自己的一次重试机会，用完后管理员PIN码保持锁定。
)");
}

const wchar_t* KeyPairHelp() {
  return Tr(
      LR"(Usage: morvane keypair generate|recover [--serial SERIAL] [--yes] [--pin-stdin | --finger]
generate makes a new SM2 key pair and prints its twelve mnemonic words once on standard
output (with --json: {"mnemonic": "..."}); write them down. recover reads the words (a
prompt without echo on a terminal, else one line of standard input) and makes the same
key pair again. Either replaces an existing key pair: on a terminal the question is
asked, elsewhere --yes is needed. With --pin-stdin the words line comes before the PIN
line.
)",
      LR"(用法：morvane keypair generate|recover [--serial 序列号] [--yes] [--pin-stdin | --finger]
generate 产生新的SM2密钥对，并在标准输出上只输出一次它的十二个助记词（加 --json 时：
{"mnemonic": "..."}）；请记下它们。recover 读取助记词（在终端上不回显地提示，否则读取
标准输入的一行）并重新产生同一密钥对。两者都会替换已有的密钥对：在终端上会询问，
否则需要 --yes。加 --pin-stdin 时助记词一行在PIN码一行之前。
)");
}

// The samples quote other texts and must change with them: TouchProgress with 2 and 4 gives the
// "touch 2 of 4" shown here and its Chinese counterpart, and the mark of a login fingerprint is
// LoginRecordMark. In that sample the quotation mark comes before the parenthesis, so the raw
// literal does not end there. Progress goes to standard error so that standard output carries the
// new id alone, ready for a script to capture.
const wchar_t* FingersHelp() {
  return Tr(
      LR"(Usage: morvane fingers list [--serial SERIAL] [--json]
       morvane fingers enrol NAME [--json] [--timeout SECONDS] [--pin-stdin | --finger]
       morvane fingers bind|unbind|delete ID [--pin-stdin | --finger]
list prints one line per fingerprint: id, name, bound state, and WBF for a system login
one (with --json: {"records": [{"id", "name", "crypto", "login"}]}). enrol shows its
progress ("touch 2 of 4") on standard error and prints the new id on standard output
(with --json: {"id": N}); Ctrl+C stops it and the key's enrolment. bind and unbind set
whether a fingerprint serves encryption; delete removes it from the key.
)",
      LR"(用法：morvane fingers list [--serial 序列号] [--json]
      morvane fingers enrol 名称 [--json] [--timeout 秒数] [--pin-stdin | --finger]
      morvane fingers bind|unbind|delete ID [--pin-stdin | --finger]
list 每个指纹输出一行：ID、名称、绑定状态，系统登录指纹另有“系统指纹”（加 --json 时：
{"records": [{"id", "name", "crypto", "login"}]}）。enrol 在标准错误上显示进度
（“第 2 次按压，共 4 次”），并在标准输出上输出新的ID（加 --json 时：{"id": N}）；
Ctrl+C 停止它及设备上的注册。bind 和 unbind 设置指纹是否用于加解密；delete 从设备中
删除指纹。
)");
}

// Describes two forms of register: without --user it prints the line for the current user, with
// --user NAME and as root it writes the line to the file. The nested brackets in the usage line
// show that --file belongs to --user. A registration is identified by user and key together, so
// repeating it for the same pair replaces the earlier line, while a second key gets a line of its
// own. RegisterNeedsRoot states the same root rule as an error.
const wchar_t* LoginFingersHelp() {
  return Tr(
      LR"(Usage: morvane login-fingers list [--serial SERIAL] [--json]
       morvane login-fingers enrol|clear [--serial SERIAL] [--pin-stdin | --finger]
       morvane login-fingers register [--serial SERIAL] [--user NAME [--file FILE]]
list prints the system login fingerprints as fingers list does (with --json the same
object, login ones only). enrol adds a system login fingerprint of the current user on
the key's sensor (Ctrl+C cancels); clear removes the user's login templates and every
login fingerprint of the key. register prints the line that lets the current user log
in to this machine with the key's login fingerprints (pam_morvane); run as root with
--user NAME it adds that user's line to the registration file instead (FILE, default
/etc/morvane/login-keys), replacing the user's earlier line for the key.
)",
      LR"(用法：morvane login-fingers list [--serial 序列号] [--json]
      morvane login-fingers enrol|clear [--serial 序列号] [--pin-stdin | --finger]
      morvane login-fingers register [--serial 序列号] [--user 用户名 [--file 文件]]
list 像 fingers list 一样输出系统登录指纹（加 --json 时为同样的对象，只含系统登录
指纹）。enrol 在设备的传感器上为当前用户注册系统登录指纹（Ctrl+C 取消）；clear 删除
该用户的登录模板以及设备上所有的系统登录指纹。register 输出一行登记信息，使当前用户
可以用设备上的系统登录指纹登录本机（pam_morvane）；以 root 身份加 --user 用户名 运行
时，则把该用户的这一行写入登记文件（文件，默认 /etc/morvane/login-keys），并替换该
用户此前为该设备登记的行。
)");
}

}  // namespace texts::cli
