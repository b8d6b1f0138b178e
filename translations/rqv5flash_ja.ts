<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CloseQuestion</name>
    <message>
        <source>Keep updating</source>
        <extracomment>the close question&apos;s button that keeps the window and the update</extracomment>
        <translation>更新を続ける</translation>
    </message>
    <message>
        <source>Close during the update?</source>
        <translation>更新中に閉じますか?</translation>
    </message>
    <message>
        <source>The radio is being updated. If you close now, the update stops and the radio is left without working firmware until you update it again.</source>
        <translation>無線機を更新中です。いま閉じると更新が止まり、もう一度更新するまで無線機は動作するファームウェアのない状態になります。</translation>
    </message>
    <message>
        <source>Close and stop the update</source>
        <translation>閉じて更新を中止する</translation>
    </message>
</context>
<context>
    <name>FileLoadMessage</name>
    <message>
        <source>Error Code = %1 ; line number = %2</source>
        <translation>エラーコード = %1 ; 行番号 = %2</translation>
    </message>
    <message>
        <source>Error</source>
        <extracomment>a message box&apos;s title</extracomment>
        <translation>エラー</translation>
    </message>
    <message>
        <source>File Open Error</source>
        <translation>ファイルを開けません</translation>
    </message>
    <message>
        <source>ERROR</source>
        <extracomment>a message box&apos;s title</extracomment>
        <translation>エラー</translation>
    </message>
</context>
<context>
    <name>PortOpenFailure</name>
    <message>
        <source>no COM port chosen</source>
        <translation>COMポートが選ばれていません</translation>
    </message>
    <message>
        <source>no such device</source>
        <translation>デバイスがありません</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセス権がありません</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>使用中です</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>開けません</translation>
    </message>
    <message>
        <source>the port</source>
        <extracomment>stands for a device&apos;s path where no path is known</extracomment>
        <translation>このポート</translation>
    </message>
    <message>
        <source>Choose the radio&apos;s serial port in the COM menu (COM1 to COM16).</source>
        <translation>COMメニューで無線機のシリアルポート(COM1～COM16)を選んでください。</translation>
    </message>
    <message>
        <source>No serial port of this machine is COM%1. Check that the radio&apos;s cable is plugged in and pick the COM number of its port, or set RQV5_COM%1 to its device.</source>
        <translation>このマシンには COM%1 に当たるシリアルポートがありません。無線機のケーブルが差し込まれているか確かめて、そのポートのCOM番号を選ぶか、RQV5_COM%1 にデバイスを設定してください。</translation>
    </message>
    <message>
        <source>%1 is not there. Check that the radio&apos;s cable is plugged in and that COM%2 is its port, or pick another COM number.</source>
        <translation>%1 がありません。無線機のケーブルが差し込まれていて COM%2 がそのポートであるか確かめるか、別のCOM番号を選んでください。</translation>
    </message>
    <message>
        <source>%1 is not there. Check that the radio&apos;s cable is plugged in and the name of its device.</source>
        <translation>%1 がありません。無線機のケーブルが差し込まれているか、デバイス名が正しいか確かめてください。</translation>
    </message>
    <message>
        <source>Your user may not use %1. Add it to the dialout group with sudo usermod -aG dialout $USER, then log out and in again.</source>
        <translation>このユーザーは %1 を使えません。sudo usermod -aG dialout $USER で dialout グループに加え、ログインし直してください。</translation>
    </message>
    <message>
        <source>Another program holds %1, for example a terminal program or a second rqv5flash. Close that program, then try again.</source>
        <translation>別のプログラム(ターミナルプログラムや2つ目の rqv5flash など)が %1 を使っています。そのプログラムを閉じてから、やり直してください。</translation>
    </message>
    <message>
        <source>Check the radio&apos;s cable and the COM port, then try again.</source>
        <translation>無線機のケーブルとCOMポートを確かめてから、やり直してください。</translation>
    </message>
</context>
<context>
    <name>UpdateOutcome</name>
    <message>
        <source>Completed.</source>
        <extracomment>the update ended well</extracomment>
        <translation>完了しました。</translation>
    </message>
    <message>
        <source>Error</source>
        <extracomment>the radio did not answer the identify step as a radio should</extracomment>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Region error</source>
        <extracomment>the radio is for another region</extracomment>
        <translation>仕向地エラー</translation>
    </message>
    <message>
        <source>Connect failed.</source>
        <translation>接続に失敗しました。</translation>
    </message>
    <message>
        <source>Erase failed.</source>
        <translation>消去に失敗しました。</translation>
    </message>
    <message>
        <source>Write failed.</source>
        <translation>書き込みに失敗しました。</translation>
    </message>
    <message>
        <source>Disconnect failed.</source>
        <extracomment>the step that ends flash loading failed</extracomment>
        <translation>切断に失敗しました。</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <extracomment>stopped by the operator or the program before it ended</extracomment>
        <translation>中断しました。</translation>
    </message>
    <message>
        <source>Not updated.</source>
        <extracomment>the radio was not touched: its log record could not be written</extracomment>
        <translation>更新していません。</translation>
    </message>
</context>
<context>
    <name>UpdateStep</name>
    <message>
        <source>identify</source>
        <extracomment>a step of the update, in a progress line</extracomment>
        <translation>識別</translation>
    </message>
    <message>
        <source>connect</source>
        <extracomment>a step of the update: switching the radio into flash loading</extracomment>
        <translation>接続</translation>
    </message>
    <message>
        <source>erase</source>
        <extracomment>a step of the update, in a progress line</extracomment>
        <translation>消去</translation>
    </message>
    <message>
        <source>write</source>
        <extracomment>a step of the update, in a progress line</extracomment>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>end</source>
        <extracomment>a step of the update: ending flash loading</extracomment>
        <translation>終了処理</translation>
    </message>
    <message>
        <source>done</source>
        <extracomment>every step of the update has passed</extracomment>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>cable_words</name>
    <message>
        <source>the first contact</source>
        <extracomment>a step, in &quot;... during %1&quot;: the first exchange with the radio</extracomment>
        <translation>最初の応答確認</translation>
    </message>
    <message>
        <source>the switch to loading firmware</source>
        <extracomment>a step, in &quot;... during %1&quot;</extracomment>
        <translation>ファームウェア書き込みモードへの切り替え</translation>
    </message>
    <message>
        <source>the erase</source>
        <extracomment>a step, in &quot;... during %1&quot;</extracomment>
        <translation>消去</translation>
    </message>
    <message>
        <source>the write</source>
        <extracomment>a step, in &quot;... during %1&quot;</extracomment>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>the end of the update</source>
        <extracomment>a step, in &quot;... during %1&quot;</extracomment>
        <translation>更新の終了処理</translation>
    </message>
    <message>
        <source>the update</source>
        <extracomment>a step, in &quot;... during %1&quot;</extracomment>
        <translation>更新</translation>
    </message>
    <message>
        <source>the radio gave an answer no RQ-V5 gives</source>
        <translation>RQ-V5 にはない応答が返りました</translation>
    </message>
    <message>
        <source>the radio would not switch to loading firmware</source>
        <translation>無線機がファームウェア書き込みモードに切り替わりません</translation>
    </message>
    <message>
        <source>the radio refused to erase its firmware (%1 tries)</source>
        <translation>無線機がファームウェアの消去を拒否しました(%1 回試行)</translation>
    </message>
    <message>
        <source>the radio refused to erase its firmware</source>
        <translation>無線機がファームウェアの消去を拒否しました</translation>
    </message>
    <message>
        <source>the radio refused to store its firmware (%1 tries)</source>
        <translation>無線機がファームウェアの書き込みを拒否しました(%1 回試行)</translation>
    </message>
    <message>
        <source>the radio refused to store its firmware</source>
        <translation>無線機がファームウェアの書き込みを拒否しました</translation>
    </message>
    <message>
        <source>the radio did not confirm the end of the update</source>
        <translation>無線機が更新の終了を確認しませんでした</translation>
    </message>
    <message>
        <source>the radio refused the update</source>
        <translation>無線機が更新を拒否しました</translation>
    </message>
    <message>
        <source>the update was stopped during %1</source>
        <translation>%1中に更新が止められました</translation>
    </message>
    <message>
        <source>the adapter went away during %1</source>
        <translation>%1中にアダプターが外れました</translation>
    </message>
    <message>
        <source>the adapter could not be opened</source>
        <translation>アダプターを開けませんでした</translation>
    </message>
    <message>
        <source>nothing came back, not even the cable&apos;s echo during %1</source>
        <translation>%1中に何も返ってきません(ケーブルのエコーもありません)</translation>
    </message>
    <message>
        <source>the radio stopped answering during %1</source>
        <translation>%1中に無線機が応答しなくなりました</translation>
    </message>
    <message>
        <source>the radio stopped answering in the middle of a reply during %1</source>
        <translation>%1中に無線機の応答が途中で止まりました</translation>
    </message>
    <message>
        <source>the update failed during %1</source>
        <translation>%1中に更新が失敗しました</translation>
    </message>
    <message>
        <source>this user may not open the port</source>
        <translation>このユーザーはポートを開けません</translation>
    </message>
    <message>
        <source>another program holds the port</source>
        <translation>別のプログラムがポートを使っています</translation>
    </message>
    <message>
        <source>the port would not open (%1)</source>
        <translation>ポートが開きません(%1)</translation>
    </message>
    <message>
        <source>the adapter is not there</source>
        <translation>アダプターがありません</translation>
    </message>
    <message>
        <source>not even the cable&apos;s echo comes back</source>
        <translation>ケーブルのエコーも返ってきません</translation>
    </message>
    <message>
        <source>the radio is for another region</source>
        <translation>別の仕向地の無線機です</translation>
    </message>
    <message>
        <source>it answered what no RQ-V5 answers</source>
        <translation>RQ-V5 にはない応答をしました</translation>
    </message>
    <message>
        <source>the program stopped during the update, so the radio may have no working firmware</source>
        <translation>更新の途中でプログラムが止まったため、無線機にはファームウェアがないおそれがあります</translation>
    </message>
    <message>
        <source>the radio has no working firmware</source>
        <translation>無線機に動作するファームウェアがありません</translation>
    </message>
    <message>
        <source>check this cable: %1 failed in a row while other cables completed</source>
        <translation>このケーブルを確認: 他のケーブルは完了したのに %1 台続けて失敗しました</translation>
    </message>
    <message>
        <source>%1: %2; %3</source>
        <extracomment>what happened, that the radio has no working firmware, what to do</extracomment>
        <translation>%1: %2。%3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>what happened, what to do</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1; if it fails again, try another cable</source>
        <extracomment>%1 is what to do first</extracomment>
        <translation>%1。また失敗したら別のケーブルを試してください</translation>
    </message>
    <message>
        <source>plug it in</source>
        <translation>差し込んでください</translation>
    </message>
    <message>
        <source>close that program</source>
        <translation>そのプログラムを閉じてください</translation>
    </message>
    <message>
        <source>add the user to the dialout group (sudo usermod -aG dialout $USER) and log in again</source>
        <translation>ユーザーを dialout グループに加え(sudo usermod -aG dialout $USER)、ログインし直してください</translation>
    </message>
    <message>
        <source>unplug the adapter and plug it in again</source>
        <translation>アダプターを抜いて差し直してください</translation>
    </message>
    <message>
        <source>check the cable and the adapter</source>
        <translation>ケーブルとアダプターを確かめてください</translation>
    </message>
    <message>
        <source>take it off</source>
        <translation>外してください</translation>
    </message>
    <message>
        <source>take it off; this station does not update it</source>
        <translation>外してください。このステーションでは更新しません</translation>
    </message>
    <message>
        <source>take it off and put it back to try again</source>
        <translation>外して載せ直し、もう一度試してください</translation>
    </message>
    <message>
        <source>put it back on to update it</source>
        <translation>載せ直して更新してください</translation>
    </message>
    <message>
        <source>plug the adapter back in and put the radio on again</source>
        <translation>アダプターを差し直し、無線機を載せ直してください</translation>
    </message>
    <message>
        <source>check that no other program uses it, then put the radio on again</source>
        <translation>他のプログラムが使っていないか確かめてから、無線機を載せ直してください</translation>
    </message>
    <message>
        <source>check the cable and the adapter, then put the radio on again</source>
        <translation>ケーブルとアダプターを確かめてから、無線機を載せ直してください</translation>
    </message>
    <message>
        <source>check that it sits firmly on the cable, then take it off and put it back</source>
        <translation>ケーブルにしっかり載っているか確かめてから、外して載せ直してください</translation>
    </message>
    <message>
        <source>starts when you resume</source>
        <translation>再開すると始まります</translation>
    </message>
    <message>
        <source>the radio on it is not updated: take it off</source>
        <translation>載っている無線機は更新されません: 外してください</translation>
    </message>
    <message>
        <source>the radio on it starts once the log takes records again</source>
        <translation>載っている無線機はログに記録できるようになると始まります</translation>
    </message>
    <message>
        <source>a radio here answered again soon after its update and was updated once more: radios here may restart slower than the rearm time (%1 s); set --rearm-after %2</source>
        <translation>ここの無線機が更新直後に再び応答し、もう一度更新されました: ここの無線機は再待機時間(%1 秒)より再起動が遅いようです。--rearm-after %2 を指定してください</translation>
    </message>
    <message>
        <source>another program holds the port; ModemManager is running (pid %1) and may be the one: add the rule or stop it</source>
        <translation>別のプログラムがポートを使っています。ModemManager (pid %1) が動いており、それかもしれません: ルールを追加するか止めてください</translation>
    </message>
    <message>
        <source>unplugged</source>
        <extracomment>a cable&apos;s state word: its adapter is not there</extracomment>
        <translation>未接続</translation>
    </message>
    <message>
        <source>no signal</source>
        <extracomment>a cable&apos;s state word: not even the cable&apos;s echo comes back</extracomment>
        <translation>無信号</translation>
    </message>
    <message>
        <source>in use</source>
        <extracomment>a cable&apos;s state word: another program holds its port</extracomment>
        <translation>使用中</translation>
    </message>
    <message>
        <source>waiting for a radio</source>
        <extracomment>a cable&apos;s state word: no radio is on it yet</extracomment>
        <translation>待機中</translation>
    </message>
    <message>
        <source>radio on, paused</source>
        <extracomment>a cable&apos;s state word</extracomment>
        <translation>一時停止中(無線機あり)</translation>
    </message>
    <message>
        <source>updating</source>
        <extracomment>a cable&apos;s state word</extracomment>
        <translation>書き込み中</translation>
    </message>
    <message>
        <source>completed</source>
        <extracomment>a cable&apos;s state word: its radio&apos;s update completed</extracomment>
        <translation>完了</translation>
    </message>
    <message>
        <source>failed</source>
        <extracomment>a cable&apos;s state word: its radio&apos;s update failed</extracomment>
        <translation>失敗</translation>
    </message>
    <message>
        <source>interrupted</source>
        <extracomment>a cable&apos;s state word: its radio&apos;s update was stopped</extracomment>
        <translation>中断</translation>
    </message>
    <message>
        <source>wrong region</source>
        <extracomment>a cable&apos;s state word: a radio for another region is on it</extracomment>
        <translation>仕向地違い</translation>
    </message>
    <message>
        <source>not a radio</source>
        <extracomment>a cable&apos;s state word: what is on it answered what no RQ-V5 answers</extracomment>
        <translation>無線機以外</translation>
    </message>
    <message>
        <source>unknown</source>
        <extracomment>a cable&apos;s state word: a newer station told a state this program has no word for</extracomment>
        <translation>不明</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <extracomment>the lost firmware; what to do
----------
check this cable; what happened and what to do</extracomment>
        <translation>%1。%2</translation>
    </message>
    <message>
        <source>last radio: %1, not updated</source>
        <translation>前回の無線機: %1、未更新</translation>
    </message>
    <message>
        <source>last radio: completed in %1 s</source>
        <translation>前回の無線機: %1 秒で完了</translation>
    </message>
    <message>
        <source>last radio: %1: %2</source>
        <extracomment>%1 is what happened, %2 that the radio has no working firmware</extracomment>
        <translation>前回の無線機: %1: %2</translation>
    </message>
    <message>
        <source>last radio: %1</source>
        <translation>前回の無線機: %1</translation>
    </message>
    <message>
        <source>An update begun here at %1 never ended. %2</source>
        <translation>%1 にここで始まった更新は終わっていません。%2</translation>
    </message>
    <message>
        <source>the program stopped before the update ended</source>
        <translation>更新が終わる前にプログラムが止まりました</translation>
    </message>
    <message>
        <source>cable %1</source>
        <translation>ケーブル %1</translation>
    </message>
    <message>
        <source>cable %1: %2</source>
        <translation>ケーブル %1: %2</translation>
    </message>
    <message>
        <source>%1  updating: leave the radio on</source>
        <translation>%1  書き込み中: 無線機を外さないでください</translation>
    </message>
    <message>
        <source>%1  %2: %3</source>
        <translation>%1  %2: %3</translation>
    </message>
    <message>
        <source>%1  the radio was seen again soon after its update: radios here may restart slower than the rearm time</source>
        <translation>%1  更新直後に無線機が再び見えました: ここの無線機は再待機時間より再起動が遅いようです</translation>
    </message>
    <message>
        <source>%1  unfinished: %2</source>
        <translation>%1  未完了: %2</translation>
    </message>
    <message>
        <source>%1 in %2 s</source>
        <translation>%1 (%2 秒)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>The last %1 radios on this cable: green completed, red failed</source>
        <translation>このケーブルの直近 %1 台: 緑は完了、赤は失敗</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>所要 %1</translation>
    </message>
    <message>
        <source> · CRC-32 %1</source>
        <translation> · CRC-32 %1</translation>
    </message>
    <message>
        <source>write %1 % · %2</source>
        <translation>書き込み %1 % · %2</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
</context>
<context>
    <name>cli_output</name>
    <message>
        <source>Usage: </source>
        <translation>使い方: </translation>
    </message>
    <message>
        <source>rqv5flash: %1
Try &apos;%2&apos; for more information.
</source>
        <translation>rqv5flash: %1
詳しくは &apos;%2&apos; を実行してください。
</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>このヘルプを表示します。</translation>
    </message>
    <message>
        <source>Print one JSON object.</source>
        <translation>JSON オブジェクトを1つ出力します。</translation>
    </message>
</context>
<context>
    <name>command_line</name>
    <message>
        <source>update the radios on PORT... at the same time</source>
        <translation>PORT... の無線機を同時に更新します</translation>
    </message>
    <message>
        <source>update every radio put on a cable, one after another, until stopped</source>
        <translation>ケーブルに載せた無線機を止めるまで次々に更新します</translation>
    </message>
    <message>
        <source>summarise the image an update would write</source>
        <translation>更新で書き込むイメージの概要を表示します</translation>
    </message>
    <message>
        <source>list the serial ports as the window&apos;s COM menu numbers them</source>
        <translation>シリアルポートをウィンドウのCOMメニューの番号で一覧します</translation>
    </message>
    <message>
        <source>report on the attempt logs: yield and failures by day, cable, image</source>
        <translation>書き込みログを集計します: 日・ケーブル・イメージ別の良品率と失敗</translation>
    </message>
    <message>
        <source>Usage: rqv5flash                  open the window
       rqv5flash COMMAND [OPTION...] [ARGUMENT...]

Writes the RQ-V5 radio&apos;s firmware over a serial line. Without arguments the window opens; with a command the program runs in the terminal, without a display.

Commands:
</source>
        <translation>使い方: rqv5flash                  ウィンドウを開きます
        rqv5flash COMMAND [OPTION...] [ARGUMENT...]

RQ-V5 無線機のファームウェアをシリアル回線で書き込みます。引数なしではウィンドウが開き、コマンドを付けるとディスプレイなしで端末で動きます。

コマンド:
</translation>
    </message>
    <message>
        <source>
Options:
  -h, --help     show this help (&apos;rqv5flash COMMAND --help&apos; for a command&apos;s)
  -V, --version  show the version

Exit status: 0 success, 1 a radio did not complete, 2 a usage error or a refused image file, 130 interrupted.
</source>
        <translation>
オプション:
  -h, --help     このヘルプを表示します(コマンドごとのヘルプは &apos;rqv5flash COMMAND --help&apos;)
  -V, --version  バージョンを表示します

終了ステータス: 0 成功、1 完了しなかった無線機がある、2 使い方の誤りまたは受け付けないイメージファイル、130 中断。
</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>&apos;%1&apos; は不明なオプションです</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>&apos;%1&apos; は不明なコマンドです</translation>
    </message>
    <message>
        <source>put every record of the attempt logs into a PostgreSQL database</source>
        <translation>更新ログのすべての記録を PostgreSQL データベースへ送る</translation>
    </message>
    <message>
        <source>show every bench of the site live, from the site&apos;s database</source>
        <translation>サイトのデータベースから、すべての作業台をライブで表示します</translation>
    </message>
</context>
<context>
    <name>database</name>
    <message>
        <source>(a connection string libpq cannot read)</source>
        <translation>(libpq が読めない接続文字列)</translation>
    </message>
    <message>
        <source>the database&apos;s schema is at version %1, newer than this program&apos;s %2: update rqv5flash</source>
        <translation>データベースのスキーマはバージョン %1 で、このプログラムの %2 より新しいです。rqv5flash を更新してください</translation>
    </message>
    <message>
        <source>the database&apos;s schema is older than this program&apos;s: bring it up to date with rqv5flash ship --migrate --database URL</source>
        <translation>データベースのスキーマはこのプログラムのものより古いです。rqv5flash ship --migrate --database URL で更新してください</translation>
    </message>
    <message>
        <source>migration %1: %2</source>
        <translation>スキーマの移行 %1: %2</translation>
    </message>
    <message>
        <source>the connection to the database was lost</source>
        <translation>データベースとの接続が切れました</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>メモリが足りません</translation>
    </message>
    <message>
        <source>cannot connect to the database on %1 as user %2: %3</source>
        <translation>%1 のデータベースにユーザー %2 として接続できません: %3</translation>
    </message>
    <message>
        <source>the database on %1 did not answer within %2 s</source>
        <translation>%1 のデータベースが %2 秒以内に応答しませんでした</translation>
    </message>
    <message>
        <source>the wait for the database on %1 was interrupted</source>
        <translation>%1 のデータベースの応答待ちを中断しました</translation>
    </message>
    <message>
        <source>the connection to the database on %1 was lost</source>
        <translation>%1 のデータベースとの接続が切れました</translation>
    </message>
    <message>
        <source>no answer within %1 s</source>
        <translation>%1 秒以内に応答がありません</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>中断しました</translation>
    </message>
    <message>
        <source>--deadline: &apos;%1&apos; is no number of seconds from 1 to 86400</source>
        <translation>--deadline: 「%1」は 1 から 86400 までの秒数ではありません</translation>
    </message>
    <message>
        <source>the database&apos;s schema is at version %1, which rqv5flash %2 or later may write to: update rqv5flash</source>
        <translation>データベースのスキーマはバージョン %1 で、書き込めるのは rqv5flash %2 以降です: rqv5flash を更新してください</translation>
    </message>
    <message>
        <source>the commit was rolled back</source>
        <translation>コミットはロールバックされました</translation>
    </message>
</context>
<context>
    <name>info</name>
    <message>
        <source>built-in firmware (%1 S-record lines)</source>
        <translation>内蔵ファームウェア(S-record %1 行)</translation>
    </message>
    <message>
        <source>%1: refused: %2</source>
        <extracomment>%2 says why the file was refused</extracomment>
        <translation>%1: 受け付けません: %2</translation>
    </message>
    <message>
        <source>%1 (%2, %3 lines)</source>
        <extracomment>a file&apos;s name, its format and how many lines it has</extracomment>
        <translation>%1(%2、%3 行)</translation>
    </message>
    <message>
        <source>source:</source>
        <translation>入手元:</translation>
    </message>
    <message>
        <source>rows with data:</source>
        <translation>データ行:</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%2 中 %1</translation>
    </message>
    <message>
        <source>chunks with data:</source>
        <translation>データチャンク:</translation>
    </message>
    <message>
        <source>%1 of %2 (1 KB each)</source>
        <translation>%2 中 %1(各 1 KB)</translation>
    </message>
    <message>
        <source>skipped chunks:</source>
        <translation>飛ばすチャンク:</translation>
    </message>
    <message>
        <source>none</source>
        <extracomment>no chunk was skipped</extracomment>
        <translation>なし</translation>
    </message>
    <message>
        <source>boot block:</source>
        <translation>ブートブロック:</translation>
    </message>
    <message>
        <source>%1 of 4 chunks with data (0xFF000..0xFFFFF, written only with the access code)</source>
        <translation>4 チャンク中 %1 にデータあり(0xFF000..0xFFFFF、アクセスコードがあるときだけ書き込み)</translation>
    </message>
    <message>
        <source>ranges:</source>
        <translation>範囲:</translation>
    </message>
    <message>
        <source>check sum:</source>
        <translation>チェックサム:</translation>
    </message>
    <message>
        <source>%1 (0xC0000..0xFFFFF)</source>
        <translation>%1(0xC0000..0xFFFFF)</translation>
    </message>
    <message>
        <source>%1 (0xC0000..0xFFFFF, no data read as 0xFF)</source>
        <translation>%1(0xC0000..0xFFFFF、データなしは 0xFF として計算)</translation>
    </message>
    <message>
        <source>Summarise the image an update would write: the built-in firmware, or FILE (Motorola S-record, or Intel HEX when its name ends in &quot;hex&quot;).</source>
        <translation>更新で書き込むイメージの概要を表示します: 内蔵ファームウェア、または FILE(Motorola S-record。名前が &quot;hex&quot; で終わるときは Intel HEX)。</translation>
    </message>
    <message>
        <source>Summarise FILE instead of the built-in firmware.</source>
        <translation>内蔵ファームウェアの代わりに FILE の概要を表示します。</translation>
    </message>
    <message>
        <source>info takes no arguments: &apos;%1&apos;</source>
        <translation>info は引数を取りません: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--image needs a file name</source>
        <translation>--image にはファイル名が必要です</translation>
    </message>
</context>
<context>
    <name>log</name>
    <message>
        <source>Count by day, cable, image, diagnosis, operator or station.</source>
        <translation>日(day)、ケーブル(cable)、イメージ(image)、診断(diagnosis)、作業者(operator)、ステーション(station)別に数えます。</translation>
    </message>
    <message>
        <source>Days, and times without a zone, in UTC rather than local time.</source>
        <translation>日付とタイムゾーンのない時刻を、現地時刻ではなく UTC で扱います。</translation>
    </message>
    <message>
        <source>Only attempts begun at or after TIME (2026-12-01, or an ISO 8601 time).</source>
        <translation>TIME 以後に始まった書き込みだけを対象にします(2026-12-01 または ISO 8601 の時刻)。</translation>
    </message>
    <message>
        <source>Only attempts begun before TIME.</source>
        <translation>TIME より前に始まった書き込みだけを対象にします。</translation>
    </message>
    <message>
        <source>Print one CSV row per attempt, its start and end joined.</source>
        <translation>書き込みごとに開始と終了をまとめた CSV の行を出力します。</translation>
    </message>
    <message>
        <source>Print each record as it is added to FILE, a line a technician reads (time, cable, outcome, what to do), following the log when it is rotated, until Ctrl-C.</source>
        <translation>FILE に記録が追加されるたびに、作業者向けの1行(時刻、ケーブル、結果、すべきこと)を出力します。ログがローテートされても追い続け、Ctrl-C で終わります。</translation>
    </message>
    <message>
        <source>Write the report as one HTML page with charts to PAGE, which opens in any browser without a network.</source>
        <translation>グラフ入りの HTML ページ1枚として集計を PAGE に書き出します。ネットワークなしでどのブラウザーでも開けます。</translation>
    </message>
    <message>
        <source>%1 attempt, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7</source>
        <extracomment>the totals of a report line; %7 is the refused radios&apos; clause, or nothing</extracomment>
        <translation>書き込み %1 件、合格 %2、失敗 %3、未完了 %4、良品率 %5、中央値 %6%7</translation>
    </message>
    <message>
        <source>%1 attempts, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7</source>
        <translation>書き込み %1 件、合格 %2、失敗 %3、未完了 %4、良品率 %5、中央値 %6%7</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>  &lt;- fails far more often than the other cables</source>
        <translation>  &lt;- 他のケーブルよりずっと多く失敗しています</translation>
    </message>
    <message>
        <source>cannot write the page %1: %2</source>
        <translation>ページ %1 を書き込めません: %2</translation>
    </message>
    <message>
        <source>rqv5flash: %1 is a file given before; it is read once
</source>
        <translation>rqv5flash: %1 は先に指定したファイルと同じです。読むのは1回だけです
</translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 is empty
</source>
        <translation>rqv5flash: ログ %1 は空です
</translation>
    </message>
    <message>
        <source>rqv5flash: %1: %2 line of the log held no record and was skipped
</source>
        <translation>rqv5flash: %1: 記録でないログの行 %2 行を飛ばしました
</translation>
    </message>
    <message>
        <source>rqv5flash: %1: %2 lines of the log held no record and were skipped
</source>
        <translation>rqv5flash: %1: 記録でないログの行 %2 行を飛ばしました
</translation>
    </message>
    <message>
        <source>Report on the attempt logs FILE... (merged by time; without FILE, the station&apos;s log): attempts, passed, failed, unfinished, the yield (unfinished attempts count as not passed) and the median duration.</source>
        <translation>書き込みログ FILE...(時刻順にまとめます。FILE がなければステーションのログ)を集計します: 書き込み数、合格、失敗、未完了、良品率(未完了は不合格に数えます)、所要時間の中央値。</translation>
    </message>
    <message>
        <source>--follow prints records as they come; --%1 is for a report</source>
        <translation>--follow は記録を届いた順に出力します。--%1 は集計用です</translation>
    </message>
    <message>
        <source>--follow follows one FILE</source>
        <translation>--follow で追えるのは FILE 1つです</translation>
    </message>
    <message>
        <source>--by %1: count by day, cable, image, diagnosis, operator or station</source>
        <translation>--by %1: day、cable、image、diagnosis、operator、station のいずれかで数えます</translation>
    </message>
    <message>
        <source>--csv, --json and --html: choose one</source>
        <translation>--csv、--json、--html: どれか1つを選んでください</translation>
    </message>
    <message>
        <source>--since and --until take a day (2026-12-01) or an ISO 8601 time</source>
        <translation>--since と --until には日付(2026-12-01)か ISO 8601 の時刻を指定します</translation>
    </message>
    <message>
        <source>With --follow, begin with the last N records&apos; lines (10 by default; 0: only what is added).</source>
        <translation>--follow で、ログにすでにある最後の N 件の記録の行から始めます(既定は 10、0 は追加分だけ)。</translation>
    </message>
    <message>
        <source>-n %1: a number of records, 0 or more</source>
        <translation>-n %1: 0 以上の記録の件数を指定してください</translation>
    </message>
    <message>
        <source>-n chooses how many records --follow begins with</source>
        <translation>-n は --follow が最初に表示する記録の件数を選びます</translation>
    </message>
    <message>
        <source>Report on the records shipped to the PostgreSQL database URL (a connection string, a URI or service=NAME) rather than on files. The password comes from PGPASSFILE, ~/.pgpass or the service file, never from the command line.</source>
        <translation>ファイルではなく、PostgreSQL データベース URL(接続文字列、URI または service=NAME)に送られた記録を報告します。パスワードは PGPASSFILE、~/.pgpass またはサービスファイルから取り、コマンドラインからは取りません。</translation>
    </message>
    <message>
        <source>--database reports on the database; FILE... are for a report on files</source>
        <translation>--database はデータベースの報告です。FILE... はファイルの報告に使います</translation>
    </message>
    <message>
        <source>; %1 still running</source>
        <extracomment>attempts under way as the report is made, counted apart from the others</extracomment>
        <translation>、実行中 %1</translation>
    </message>
    <message>
        <source>With --database, how long connecting and each statement may take before the report ends with an error (default 30).</source>
        <translation>--database のとき、接続と各ステートメントに使える時間(秒)。過ぎるとレポートはエラーで終わります(既定 30)。</translation>
    </message>
    <message>
        <source>--deadline is for a report on --database</source>
        <translation>--deadline は --database のレポート用です</translation>
    </message>
    <message>
        <source>With --database, print every SQL statement the report would run, each whole with its parameters listed before it ($1, $2, ...), and end without running them. It still connects to make them: it reads the schema&apos;s version, the runs still going on and the time span of the days.</source>
        <translation>--database のとき、レポートが実行する SQL ステートメントをすべて、パラメータ($1, $2, ...)を前に並べてそれぞれ全文で表示し、実行せずに終わります。作るために接続はします: スキーマのバージョン、続行中の実行、日の期間を読みます。</translation>
    </message>
    <message>
        <source>--show-sql is for a report on --database</source>
        <translation>--show-sql は --database のレポート用です</translation>
    </message>
</context>
<context>
    <name>log_follow</name>
    <message>
        <source>rqv5flash: following %1; Ctrl-C ends
</source>
        <translation>rqv5flash: %1 を追っています。Ctrl-C で終わります
</translation>
    </message>
</context>
<context>
    <name>log_html</name>
    <message>
        <source>completed</source>
        <extracomment>a chart&apos;s legend: attempts that completed, failed, did not finish</extracomment>
        <translation>完了</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>unfinished</source>
        <translation>未完了</translation>
    </message>
    <message>
        <source>No attempt in this period.</source>
        <translation>この期間に書き込みはありません。</translation>
    </message>
    <message>
        <source>Radios per day: completed, failed and unfinished</source>
        <translation>日別の台数: 完了、失敗、未完了</translation>
    </message>
    <message>
        <source>%1: %2 completed, %3 failed, %4 unfinished</source>
        <translation>%1: 完了 %2、失敗 %3、未完了 %4</translation>
    </message>
    <message>
        <source>Yield per day</source>
        <translation>日別の良品率</translation>
    </message>
    <message>
        <source>%1: yield %2</source>
        <translation>%1: 良品率 %2</translation>
    </message>
    <message>
        <source>No failure in this period.</source>
        <translation>この期間に失敗はありません。</translation>
    </message>
    <message>
        <source>Failures by cause, largest first</source>
        <translation>原因別の失敗(多い順)</translation>
    </message>
    <message>
        <source>attempts</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>not updated</source>
        <translation>未更新</translation>
    </message>
    <message>
        <source>yield</source>
        <translation>良品率</translation>
    </message>
    <message>
        <source>median</source>
        <translation>中央値</translation>
    </message>
    <message>
        <source>check</source>
        <extracomment>a table heading: whether the cable is to be checked</extracomment>
        <translation>要確認</translation>
    </message>
    <message>
        <source>fails far more often than the other cables</source>
        <translation>他のケーブルよりずっと多く失敗しています</translation>
    </message>
    <message>
        <source>RQ-V5 updates</source>
        <extracomment>the page&apos;s title and heading</extracomment>
        <translation>RQ-V5 の更新</translation>
    </message>
    <message>
        <source>en</source>
        <extracomment>the page&apos;s language as HTML names it: en, ja, de ...</extracomment>
        <translation>ja</translation>
    </message>
    <message>
        <source>%1 to %2 (UTC). </source>
        <translation>%1～%2(UTC)。</translation>
    </message>
    <message>
        <source>%1 to %2 (local time). </source>
        <translation>%1～%2(現地時刻)。</translation>
    </message>
    <message>
        <source>From %1. Made %2.</source>
        <extracomment>%1 lists the log files read, %2 is when the page was made</extracomment>
        <translation>元のログ: %1。作成: %2。</translation>
    </message>
    <message>
        <source>Totals</source>
        <translation>合計</translation>
    </message>
    <message>
        <source>Radios per day</source>
        <translation>日別の台数</translation>
    </message>
    <message>
        <source>Completed among all attempts; %1 where no attempt finished.</source>
        <translation>すべての書き込みのうち完了した割合。終わった書き込みのない日は %1。</translation>
    </message>
    <message>
        <source>Failures by cause</source>
        <translation>原因別の失敗</translation>
    </message>
    <message>
        <source>Cables</source>
        <translation>ケーブル</translation>
    </message>
    <message>
        <source>cable</source>
        <translation>ケーブル</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>ステーション</translation>
    </message>
    <message>
        <source>station</source>
        <translation>ステーション</translation>
    </message>
    <message>
        <source>Operators</source>
        <translation>作業者</translation>
    </message>
    <message>
        <source>operator</source>
        <translation>作業者</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>イメージ</translation>
    </message>
    <message>
        <source>image</source>
        <translation>イメージ</translation>
    </message>
    <message>
        <source>its failure rate is more than twice the other cables&apos;</source>
        <translation>失敗率が他のケーブル全体の 2 倍を超えています</translation>
    </message>
    <message>
        <source>Still running as the page was made, counted apart from the attempts and in no yield: %1.</source>
        <translation>このページの作成時に実行中で、試行とは別に数え、歩留まりに含めないもの: %1。</translation>
    </message>
</context>
<context>
    <name>log_report</name>
    <message>
        <source>%1 is a directory, not a log</source>
        <translation>%1 はディレクトリーで、ログではありません</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>%1 はファイルではありません</translation>
    </message>
    <message>
        <source>%1 holds no record of the log: %2 line read, none a record</source>
        <translation>%1 にはログの記録がありません: %2 行を読み、記録は0件でした</translation>
    </message>
    <message>
        <source>%1 holds no record of the log: %2 lines read, none a record</source>
        <translation>%1 にはログの記録がありません: %2 行を読み、記録は0件でした</translation>
    </message>
</context>
<context>
    <name>port_arguments</name>
    <message>
        <source>%1: the COM numbers are COM1..COM%2</source>
        <translation>%1: COM番号は COM1..COM%2 です</translation>
    </message>
    <message>
        <source>%1: not a device path (/dev/ttyUSB0) or a COM port (COM1..COM%2)</source>
        <translation>%1: デバイスのパス(/dev/ttyUSB0)でもCOMポート(COM1..COM%2)でもありません</translation>
    </message>
    <message>
        <source>%1: %2 is named twice</source>
        <translation>%1: %2 が2回指定されています</translation>
    </message>
    <message>
        <source>%1: not a serial device</source>
        <translation>%1: シリアルデバイスではありません</translation>
    </message>
    <message>
        <source>A device path or COM1..COM16.</source>
        <translation>デバイスのパスまたは COM1..COM16。</translation>
    </message>
</context>
<context>
    <name>ports</name>
    <message>
        <source>List the serial ports as the window&apos;s COM menu numbers them: USB and ACM adapters first, then built-in ports; RQV5_COM&lt;n&gt; names the device of COMn. Ports past COM16 are listed without a number: give their device path to update.</source>
        <translation>シリアルポートをウィンドウのCOMメニューの番号で一覧します: USB と ACM のアダプターが先、内蔵ポートが後です。RQV5_COM&lt;n&gt; で COMn のデバイスを指定できます。COM16 より後のポートは番号なしで表示されます: update にはデバイスのパスを渡してください。</translation>
    </message>
    <message>
        <source>ports takes no arguments: &apos;%1&apos;</source>
        <translation>ports は引数を取りません: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>rqv5flash: no serial ports found; plug in the adapter, or set RQV5_COM1 to a device
</source>
        <translation>rqv5flash: シリアルポートが見つかりません。アダプターを差し込むか、RQV5_COM1 にデバイスを設定してください
</translation>
    </message>
</context>
<context>
    <name>rqv5::frmMain</name>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>Connect</source>
        <extracomment>a service button: switch the radio into flash loading</extracomment>
        <translation>接続</translation>
    </message>
    <message>
        <source>Erase</source>
        <extracomment>a service button: erase the radio&apos;s flash</extracomment>
        <translation>消去</translation>
    </message>
    <message>
        <source>Write</source>
        <extracomment>a service button: write the firmware into the radio</extracomment>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <extracomment>a service button: end flash loading</extracomment>
        <translation>切断</translation>
    </message>
    <message>
        <source>baud rate</source>
        <translation>通信速度</translation>
    </message>
    <message>
        <source>COM port</source>
        <translation>COMポート</translation>
    </message>
    <message>
        <source>FLASH Memory writing completed.</source>
        <translation>フラッシュメモリーへの書き込みが完了しました。</translation>
    </message>
    <message>
        <source>Connected.</source>
        <translation>接続しました。</translation>
    </message>
    <message>
        <source>Erased.</source>
        <translation>消去しました。</translation>
    </message>
    <message>
        <source>Write OK.</source>
        <translation>書き込みOK。</translation>
    </message>
    <message>
        <source>Disconnected.</source>
        <translation>切断しました。</translation>
    </message>
    <message>
        <source>The check sum range is outside 0xC0000..0xFFFFF.</source>
        <translation>チェックサムの範囲が 0xC0000..0xFFFFF の外にあります。</translation>
    </message>
    <message>
        <source>CHECK SUM</source>
        <translation>チェックサム</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>切断しました</translation>
    </message>
    <message>
        <source>Write completed.</source>
        <translation>書き込みが完了しました。</translation>
    </message>
</context>
<context>
    <name>run_record</name>
    <message>
        <source>rqv5flash: the log %1 has 1 line that holds no record; it is skipped
</source>
        <translation>rqv5flash: ログ %1 に記録でない行が1行あります。飛ばします
</translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 has %2 lines that hold no record; they are skipped
</source>
        <translation>rqv5flash: ログ %1 に記録でない行が %2 行あります。飛ばします
</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>--config %1: %2</source>
        <translation>--config %1: %2</translation>
    </message>
    <message>
        <source>--config %1 line %2: &apos;%3&apos; is no setting (%4)</source>
        <translation>--config %1 の %2 行目: &apos;%3&apos; という設定はありません(%4)</translation>
    </message>
    <message>
        <source>--config %1 holds %2 and others may read it: chmod 600 %1</source>
        <translation>--config %1 に %2 が含まれていて、ほかのユーザーも読めます: chmod 600 %1</translation>
    </message>
    <message>
        <source>no database given: --database URL</source>
        <translation>データベースの指定がありません: --database URL</translation>
    </message>
    <message>
        <source>--database: %1</source>
        <translation>--database: %1</translation>
    </message>
    <message>
        <source>--database holds %1, which every user sees in &apos;ps&apos;: put it in a service file, a password also in ~/.pgpass or PGPASSFILE (%2)</source>
        <translation>--database に %1 が含まれています。「ps」で全ユーザーに見えます。サービスファイルに書いてください。パスワードは ~/.pgpass や PGPASSFILE にも書けます(%2)</translation>
    </message>
</context>
<context>
    <name>ship</name>
    <message>
        <source>Puts every record of the update logs (without LOG: the station&apos;s log) into a PostgreSQL database, each once, and follows the logs until stopped. URL is a libpq connection string, URI or service=NAME; the password comes from PGPASSFILE, ~/.pgpass or the service file, never from the command line.</source>
        <translation>更新ログ(LOG がなければステーションのログ)のすべての記録を PostgreSQL データベースへ一度ずつ入れ、止めるまでログを追い続けます。URL は libpq の接続文字列、URI または service=NAME です。パスワードは PGPASSFILE、~/.pgpass またはサービスファイルから読み、コマンドラインからは決して受け取りません。</translation>
    </message>
    <message>
        <source>The database: a libpq connection string, URI or service=NAME.</source>
        <translation>データベース: libpq の接続文字列、URI または service=NAME。</translation>
    </message>
    <message>
        <source>Ship what the logs hold and end; status 0 only when every record landed.</source>
        <translation>ログにある分を送って終わります。すべての記録が入ったときだけ終了ステータス 0。</translation>
    </message>
    <message>
        <source>Keep the shipper&apos;s figures for Prometheus in FILE.</source>
        <translation>送信の数値を Prometheus 用に FILE に書き続けます。</translation>
    </message>
    <message>
        <source>Read the settings database, logs and metrics from FILE (NAME = VALUE lines); the command line&apos;s win.</source>
        <translation>設定 database、logs、metrics を FILE(「名前 = 値」の行)から読みます。コマンドラインの指定が優先です。</translation>
    </message>
    <message>
        <source>Bring the database&apos;s schema up to date and end.</source>
        <translation>データベースのスキーマを最新にして終わります。</translation>
    </message>
    <message>
        <source>--metrics %1: %2</source>
        <translation>--metrics %1: %2</translation>
    </message>
    <message>
        <source>the database&apos;s schema could not be brought up to date: %1</source>
        <translation>データベースのスキーマを最新にできませんでした: %1</translation>
    </message>
    <message>
        <source>the schema of %1 is up to date (version %2)
</source>
        <translation>%1 のスキーマは最新です(バージョン %2)
</translation>
    </message>
    <message>
        <source>the schema of %1 went from version %2 to %3
</source>
        <translation>%1 のスキーマをバージョン %2 から %3 にしました
</translation>
    </message>
    <message>
        <source>byte %1: the database refused %2: %3</source>
        <translation>%1 バイト目: データベースが %2 を受け付けませんでした: %3</translation>
    </message>
    <message>
        <source>byte %1: %2; kept in unshipped_lines</source>
        <translation>%1 バイト目: %2。unshipped_lines に残しました</translation>
    </message>
    <message>
        <source>no record (torn, not UTF-8, not JSON or of an unknown schema)</source>
        <translation>記録ではありません(途中で切れた行、UTF-8 でない、JSON でない、または知らないスキーマ)</translation>
    </message>
    <message>
        <source>a torn line; the record at its end is shipped</source>
        <translation>途中で切れた行です。行末に続く記録は送りました</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>接続していません</translation>
    </message>
    <message>
        <source>%1 was rotated: the rest of %2 is shipped first</source>
        <translation>%1 はローテートされました。先に %2 の残りを送ります</translation>
    </message>
    <message>
        <source>%1 was rotated and the file it was shipped from up to byte %2 is not beside it (compressed or removed?): ship that file with &apos;rqv5flash ship --once FILE&apos;; records shipped twice count once</source>
        <translation>%1 はローテートされ、%2 バイト目まで送ったファイルが隣に見つかりません(圧縮または削除?)。そのファイルを「rqv5flash ship --once FILE」で送ってください。二度送った記録も一度と数えます</translation>
    </message>
    <message>
        <source>%1 was rotated (moved away); following the new file</source>
        <translation>%1 はローテートされました(移動)。新しいファイルを追います</translation>
    </message>
    <message>
        <source>%1 was rotated (copied and truncated); the rest of %2 is shipped first</source>
        <translation>%1 はローテートされました(コピーして切り詰め)。先に %2 の残りを送ります</translation>
    </message>
    <message>
        <source>%1 was truncated; its lines after byte %2 were not found in a copy beside it</source>
        <translation>%1 は切り詰められました。%2 バイト目より後の行は、隣のコピーに見つかりませんでした</translation>
    </message>
    <message>
        <source>an event this program does not know: &apos;%1&apos;</source>
        <translation>このプログラムの知らないイベントです: 「%1」</translation>
    </message>
    <message>
        <source>attempt %1 (%2)</source>
        <translation>試行 %1(%2)</translation>
    </message>
    <message>
        <source>run %1 seq %2 (%3)</source>
        <translation>実行 %1 の seq %2(%3)</translation>
    </message>
    <message>
        <source>shipping to %1</source>
        <translation>%1 へ送っています</translation>
    </message>
    <message>
        <source>the database stopped taking records: %1</source>
        <translation>データベースが記録を受け付けなくなりました: %1</translation>
    </message>
    <message>
        <source>cannot keep how far %1 is shipped: %2</source>
        <translation>%1 をどこまで送ったかを記録できません: %2</translation>
    </message>
    <message>
        <source>up to date, %1 records shipped to %2</source>
        <translation>最新です。%1 件の記録を %2 へ送りました</translation>
    </message>
    <message>
        <source>%1 bytes of records waiting since %2 (%3 s): %4</source>
        <translation>%1 バイトの記録が %2 から待っています(%3 秒): %4</translation>
    </message>
    <message>
        <source>--once and --migrate: choose one</source>
        <translation>--once、--migrate: どちらか1つを選んでください</translation>
    </message>
    <message>
        <source>--database holds %1, which every user sees in &apos;ps&apos;: put it in a pg_service file, a password also in ~/.pgpass or PGPASSFILE (%2)</source>
        <translation>--database に %1 が含まれています。「ps」で全ユーザーに見えます。pg_service ファイルに書いてください。パスワードは ~/.pgpass や PGPASSFILE にも書けます(%2)</translation>
    </message>
    <message>
        <source>%1 refused: its &quot;%2&quot; holds a NUL character (U+0000), which the database cannot store whole</source>
        <translation>%1 を受け付けません: &quot;%2&quot; に NUL 文字 (U+0000) があり、データベースにそのまま保存できません</translation>
    </message>
    <message>
        <source>%1 refused: its &quot;%2&quot; is %3, no time a report can place on a day (ISO 8601 with a four-digit year and a zone, as the log writes 2026-12-13T04:05:06.789Z)</source>
        <translation>%1 を受け付けません: &quot;%2&quot; の %3 は、レポートがどの日にも入れられない時刻です (ログが 2026-12-13T04:05:06.789Z と書くように、4 桁の年とタイムゾーンのある ISO 8601)</translation>
    </message>
    <message>
        <source>How long a statement may take before its connection is given up and opened anew (default 30; --migrate: 3600).</source>
        <translation>1 つのステートメントに使える時間(秒)。過ぎると接続を捨てて新しく開きます(既定 30、--migrate では 3600)。</translation>
    </message>
    <message>
        <source>the database&apos;s schema could not be read: %1</source>
        <translation>データベースのスキーマを読めませんでした: %1</translation>
    </message>
    <message>
        <source>the database&apos;s schema (version %1) could not be brought up to date (version %2); its owner can run &apos;rqv5flash ship --migrate&apos;: %3</source>
        <translation>データベースのスキーマ(バージョン %1)を最新(バージョン %2)にできませんでした。スキーマの所有者が「rqv5flash ship --migrate」を実行できます: %3</translation>
    </message>
    <message>
        <source>the database on %1 is read-only (a standby, or default_transaction_read_only): %2</source>
        <translation>%1 のデータベースは読み取り専用です(スタンバイ、または default_transaction_read_only): %2</translation>
    </message>
    <message>
        <source>user %1 lacks a right: %2</source>
        <translation>ユーザー %1 に権限がありません: %2</translation>
    </message>
    <message>
        <source>user %1 lacks a right: %2 (missing: %3)</source>
        <translation>ユーザー %1 に権限がありません: %2(不足: %3)</translation>
    </message>
    <message>
        <source>pid %1 (%2, user %3) on %4 for %5 s</source>
        <translation>pid %1(%2、ユーザー %3)が %4 を %5 秒</translation>
    </message>
    <message>
        <source>a lock held by another session kept the records out for %1 s</source>
        <translation>別のセッションのロックが記録を %1 秒止めました</translation>
    </message>
    <message>
        <source>the database on %1 did not finish a statement within %2 s</source>
        <translation>%1 のデータベースがステートメントを %2 秒以内に終えませんでした</translation>
    </message>
    <message>
        <source>%1; held by %2</source>
        <translation>%1。ロックしているのは %2</translation>
    </message>
    <message>
        <source>every record of the batch was refused alike: %1</source>
        <translation>バッチのすべての記録が同じ理由で拒否されました: %1</translation>
    </message>
    <message>
        <source>the commit was rolled back</source>
        <translation>コミットはロールバックされました</translation>
    </message>
    <message>
        <source>how far this bench&apos;s logs are shipped could not be read: %1</source>
        <translation>このベンチのログをどこまで送ったかを読めませんでした: %1</translation>
    </message>
    <message numerus="yes">
        <source>the database lacks %n records of %1 that it had taken (a failover or a restore); shipping them again</source>
        <translation>
            <numerusform>データベースは一度受け取った %1 の記録 %n 件を失っています (フェイルオーバーまたはリストア)。もう一度送ります</numerusform>
        </translation>
    </message>
    <message>
        <source>the database holds %1 only up to line %2 of a file no longer beside it (compressed or removed): the records after it in that file are not in the database; ship that file with &apos;rqv5flash ship --once FILE&apos; (records shipped twice count once)</source>
        <translation>データベースにある %1 は、もう隣にないファイル (圧縮または削除済み) の %2 行目までです: そのファイルのそれより後の記録はデータベースにありません。そのファイルを &apos;rqv5flash ship --once FILE&apos; で送ってください (二度送った記録は一度と数えます)</translation>
    </message>
    <message numerus="yes">
        <source>the database holds no mark of how far %1 was shipped (a new database, one restored from before, or one filled by an older rqv5flash): the %n records this bench still holds are shipped again; those already there count once</source>
        <translation>
            <numerusform>データベースには %1 をどこまで送ったかの印がありません (新しいデータベース、以前の状態からのリストア、または古い rqv5flash が記録したもの): このベンチにまだある記録 %n 件をもう一度送ります。すでにある記録は一度と数えます</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>site</name>
    <message>
        <source>The site&apos;s PostgreSQL database: a libpq connection string, URI or service=NAME (the password from ~/.pgpass, PGPASSFILE or the service file). Reading is all the view needs.</source>
        <translation>サイトの PostgreSQL データベース: libpq の接続文字列、URI、または service=NAME(パスワードは ~/.pgpass、PGPASSFILE、またはサービスファイルから)。表示に必要なのは読み取りだけです。</translation>
    </message>
    <message>
        <source>Print each bench whose state changed as a JSON object, one a line.</source>
        <translation>状態が変わった作業台を、1 行に 1 つの JSON オブジェクトとして出力します。</translation>
    </message>
    <message>
        <source>Show a bench whose shipper has not written for SECONDS as not heard (default 60; keep it longer than the shippers&apos; statement deadline).</source>
        <translation>シッパーが SECONDS 秒書き込んでいない作業台を「応答なし」と表示します(既定 60。シッパーのステートメント期限より長くしてください)。</translation>
    </message>
    <message>
        <source>How long connecting and each statement may take before the connection is given up and opened anew (default 30).</source>
        <translation>接続と各ステートメントにかけられる時間。過ぎると接続をあきらめて開き直します(既定 30)。</translation>
    </message>
    <message>
        <source>%1: no longer in the database</source>
        <translation>%1: データベースからなくなりました</translation>
    </message>
    <message>
        <source>Show every bench of the site live, as their shippers keep it in the site&apos;s database: what each is doing, today&apos;s records, the cables to check, the image, and the benches not heard from, first.</source>
        <translation>サイトのすべての作業台を、シッパーがサイトのデータベースに保つとおりにライブで表示します: それぞれの作業内容、今日の記録、確認すべきケーブル、イメージ。応答のない作業台を先に表示します。</translation>
    </message>
    <message>
        <source>site takes no arguments: %1</source>
        <translation>site は引数を取りません: %1</translation>
    </message>
    <message>
        <source>--not-heard %1: a number of seconds, 1 or more</source>
        <translation>--not-heard %1: 1 以上の秒数を指定してください</translation>
    </message>
    <message>
        <source>rqv5flash: the database answers again
</source>
        <translation>rqv5flash: データベースが再び応答しています
</translation>
    </message>
    <message>
        <source>the bench&apos;s state is written to the database again</source>
        <translation>作業台の状態を再びデータベースに書き込んでいます</translation>
    </message>
    <message>
        <source>the bench&apos;s state could not be written: %1</source>
        <translation>作業台の状態を書き込めませんでした: %1</translation>
    </message>
    <message>
        <source>not heard since %1</source>
        <translation>%1 から応答なし</translation>
    </message>
    <message>
        <source>not heard</source>
        <translation>応答なし</translation>
    </message>
    <message>
        <source>station stopped</source>
        <translation>ステーション停止</translation>
    </message>
    <message>
        <source>waiting for its log</source>
        <translation>ログ待ち</translation>
    </message>
    <message>
        <source>%1 of %2 updating</source>
        <translation>%2 本中 %1 本を更新中</translation>
    </message>
    <message>
        <source>no cable yet</source>
        <translation>ケーブルなし</translation>
    </message>
    <message>
        <source>waiting for radios</source>
        <translation>無線機待ち</translation>
    </message>
    <message>
        <source>none today</source>
        <translation>今日はまだなし</translation>
    </message>
    <message>
        <source> · yield %1%</source>
        <translation> · 良品率 %1%</translation>
    </message>
    <message>
        <source>check %1</source>
        <translation>確認: %1</translation>
    </message>
    <message>
        <source>other image: %1</source>
        <translation>別のイメージ: %1</translation>
    </message>
    <message>
        <source>image %1</source>
        <translation>イメージ %1</translation>
    </message>
    <message>
        <source>1 bench</source>
        <translation>作業台 1 台</translation>
    </message>
    <message>
        <source>%1 benches</source>
        <translation>作業台 %1 台</translation>
    </message>
    <message>
        <source> · %1 updating</source>
        <translation> · %1 本を更新中</translation>
    </message>
    <message>
        <source> · 1 needs someone</source>
        <translation> · 1 台に対応が必要</translation>
    </message>
    <message>
        <source> · %1 need someone</source>
        <translation> · %1 台に対応が必要</translation>
    </message>
    <message>
        <source>… and 1 more bench</source>
        <translation>… ほかに作業台 1 台</translation>
    </message>
    <message>
        <source>… and %1 more benches</source>
        <translation>… ほかに作業台 %1 台</translation>
    </message>
    <message>
        <source>reading %1</source>
        <translation>%1 を読んでいます</translation>
    </message>
    <message>
        <source>waiting for the database: %1</source>
        <translation>データベース待ち: %1</translation>
    </message>
    <message>
        <source>database lost at %1, showing what it last said: %2</source>
        <translation>%1 にデータベースとの接続が切れました。最後の状態を表示しています: %2</translation>
    </message>
    <message>
        <source>RQ-V5 benches</source>
        <translation>RQ-V5 作業台</translation>
    </message>
    <message>
        <source>Lost the site&apos;s server at %1. Trying again; what is shown is from then.</source>
        <translation>%1 にサイトのサーバーとの接続が切れました。再接続を試みています。表示はその時点のものです。</translation>
    </message>
    <message>
        <source>All benches</source>
        <translation>すべての作業台</translation>
    </message>
    <message>
        <source>Cables of %1</source>
        <translation>%1 のケーブル</translation>
    </message>
    <message>
        <source>Show the cables of %1</source>
        <translation>%1 のケーブルを表示</translation>
    </message>
    <message>
        <source>No bench has written to the site&apos;s database yet.</source>
        <translation>サイトのデータベースに書き込んだ作業台はまだありません。</translation>
    </message>
    <message>
        <source>This bench shows no cables.</source>
        <translation>この作業台にはケーブルがありません。</translation>
    </message>
    <message>
        <source>This bench is no longer in the site&apos;s database.</source>
        <translation>この作業台はサイトのデータベースからなくなりました。</translation>
    </message>
    <message>
        <source>Needs someone</source>
        <translation>要対応</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not [ADDRESS]:PORT</source>
        <translation>&apos;%1&apos; は [ADDRESS]:PORT の形ではありません</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv6 address</source>
        <translation>&apos;%1&apos; は IPv6 アドレスではありません</translation>
    </message>
    <message>
        <source>an IPv6 address goes in brackets: [%1]:%2</source>
        <translation>IPv6 アドレスは角かっこで囲んでください: [%1]:%2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IP address (names are not looked up): 127.0.0.1, 0.0.0.0, [::1] or [::]</source>
        <translation>&apos;%1&apos; は IP アドレスではありません(名前は解決しません): 127.0.0.1、0.0.0.0、[::1]、[::] など</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a port (0 to 65535)</source>
        <translation>&apos;%1&apos; はポート番号ではありません(0〜65535)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an origin: http(s)://HOST[:PORT]</source>
        <translation>&apos;%1&apos; はオリジンではありません: http(s)://HOST[:PORT]</translation>
    </message>
    <message>
        <source>cannot serve the page on %1: another program listens there</source>
        <translation>%1 でページを提供できません: 別のプログラムが使用中です</translation>
    </message>
    <message>
        <source>cannot serve the page on %1: %2 is no address of this machine</source>
        <translation>%1 でページを提供できません: %2 はこのマシンのアドレスではありません</translation>
    </message>
    <message>
        <source>cannot serve the page on %1: ports below 1024 need privileges; put a web server in front</source>
        <translation>%1 でページを提供できません: 1024 未満のポートには特権が必要です。前段に Web サーバーを置いてください</translation>
    </message>
    <message>
        <source>cannot serve the page on %1: %2</source>
        <translation>%1 でページを提供できません: %2</translation>
    </message>
    <message>
        <source>--serve: %1</source>
        <translation>--serve: %1</translation>
    </message>
    <message>
        <source>--origin: %1</source>
        <translation>--origin: %1</translation>
    </message>
    <message>
        <source>the site&apos;s page is on http://%1/, from the database %2</source>
        <translation>サイトのページは http://%1/ です(データベース %2)</translation>
    </message>
    <message>
        <source>Show the site as a live web page on [ADDRESS:]PORT (127.0.0.1 without ADDRESS).</source>
        <translation>サイトをライブの Web ページとして [ADDRESS:]PORT で表示します(ADDRESS がなければ 127.0.0.1)。</translation>
    </message>
    <message>
        <source>With --serve, also take the page&apos;s live feed from URL&apos;s origin: the site&apos;s web server in front (https://site.example). Given again for more.</source>
        <translation>--serve とともに、URL のオリジンからのページのライブ配信も受け付けます: 前に置いたサイトの Web サーバー(https://site.example)。複数なら繰り返し指定します。</translation>
    </message>
    <message>
        <source>Read the settings from FILE (the service reads /etc/rqv5flash/site.conf): &apos;name = value&apos; lines, database, not-heard, deadline and origin (URLs apart by blanks); the options win.</source>
        <translation>設定を FILE から読みます(サービスは /etc/rqv5flash/site.conf を読みます): &apos;name = value&apos; の行で、database、not-heard、deadline、origin(URL は空白で区切ります)。オプションが優先します。</translation>
    </message>
    <message>
        <source>--json and --serve: choose one</source>
        <translation>--json と --serve: どちらか一方を選んでください</translation>
    </message>
    <message>
        <source>--origin is for the page of --serve</source>
        <translation>--origin は --serve のページ用です</translation>
    </message>
    <message>
        <source>%1 refuses LISTEN (a hot standby): read every second</source>
        <translation>%1 は LISTEN を受け付けません (ホットスタンバイ): 毎秒読み直します</translation>
    </message>
</context>
<context>
    <name>station</name>
    <message>
        <source>--metrics %1: a directory, not a file</source>
        <translation>--metrics %1: ファイルではなくディレクトリーです</translation>
    </message>
    <message>
        <source>--metrics %1: the directory %2 is not there</source>
        <translation>--metrics %1: ディレクトリー %2 がありません</translation>
    </message>
    <message>
        <source>--metrics %1: the directory %2 is not writable</source>
        <translation>--metrics %1: ディレクトリー %2 に書き込めません</translation>
    </message>
    <message>
        <source>the station window needs a display</source>
        <translation>ステーションのウィンドウにはディスプレイが必要です</translation>
    </message>
    <message>
        <source>Append every attempt&apos;s start and end record to FILE instead of ~/.local/state/rqv5flash/updates.jsonl.</source>
        <translation>各書き込みの開始と終了の記録を ~/.local/state/rqv5flash/updates.jsonl の代わりに FILE に追記します。</translation>
    </message>
    <message>
        <source>A radio silent this long (3 by default) has been taken off; a radio that restarts after its update must answer again within it, or it is updated again.</source>
        <translation>この秒数(既定 3)応答のない無線機は外されたとみなします。更新後に再起動する無線機はこの時間内に再び応答しないと、もう一度更新されます。</translation>
    </message>
    <message>
        <source>After SIGTERM, let the updates in progress run this long (75 by default) before they are abandoned.</source>
        <translation>SIGTERM の後、実行中の更新をこの秒数(既定 75)だけ続けてから打ち切ります。</translation>
    </message>
    <message>
        <source>Keep the station&apos;s figures in FILE in Prometheus&apos; text format, for node_exporter&apos;s textfile collector (a FILE ending in .prom in the directory that collector reads): radios updated by cable and outcome, radios not updated, cables by state, updates running, paused, the last completed radio&apos;s time, records the log holds back, the version. Written whole (a scrape never reads half of it) as each radio ends and every 15 seconds; removed when the station ends.</source>
        <translation>ステーションの数値を Prometheus のテキスト形式で FILE に保ちます。node_exporter の textfile collector 用です(collector が読むディレクトリーにある .prom で終わる FILE): ケーブル別・結果別の更新台数、未更新の台数、状態別のケーブル数、実行中の更新、一時停止、最後に完了した無線機の時刻、ログが保留している記録、バージョン。無線機が終わるたびと15秒ごとに丸ごと書き込み(途中の状態は読まれません)、ステーションが終わると削除します。</translation>
    </message>
    <message>
        <source>Read the station&apos;s settings from FILE (the service reads /etc/rqv5flash/station.conf): &apos;name = value&apos; lines named as the options (image, image-label, operator, baud, access-code, log, metrics, rearm-after, stop-grace) and &apos;ports = PORT...&apos;; &apos;#&apos; begins a comment. Options and PORTs given on the command line win.</source>
        <translation>ステーションの設定を FILE から読みます(サービスは /etc/rqv5flash/station.conf を読みます): オプションと同じ名前の &apos;name = value&apos; 行(image, image-label, operator, baud, access-code, log, metrics, rearm-after, stop-grace)と &apos;ports = PORT...&apos;。&apos;#&apos; から後はコメントです。コマンドラインのオプションと PORT が優先します。</translation>
    </message>
    <message>
        <source>Print every state change and log record as one JSON object a line on standard output; progress goes to standard error.</source>
        <translation>状態の変化とログの記録をすべて、1行に JSON オブジェクト1つとして標準出力に出力します。進み具合は標準エラー出力に出ます。</translation>
    </message>
    <message>
        <source>Show the station in a window (needs a display).</source>
        <translation>ステーションをウィンドウで表示します(ディスプレイが必要です)。</translation>
    </message>
    <message>
        <source>Run an update station: watch every PORT (without PORT every USB and ACM adapter, also those plugged in later) for a radio put on its cable, update each radio once while it stays on, and log every attempt. Ctrl-C starts no new radio and lets running updates end; a second Ctrl-C abandons them. SIGHUP (the terminal closed, a logout) does what the first Ctrl-C does, however often it comes; SIGTERM (a service manager, a shutdown) too, and abandons the updates still running after --stop-grace. While the log takes no record (a full disk) no new radio starts; the station keeps what it could not write, tries again every few seconds and goes on once the log takes it. PORT is a device path (/dev/ttyUSB0) or COM1..COM16. Exit status: 0 after a stop, 1 when the log could not be written, 2 for a usage error, a refused image, a log that cannot be opened or a --metrics FILE in no writable directory (no port is opened), 130 when updates were abandoned.

Each cable has a line with its state and what to do: &apos;waiting for a radio&apos; (put one on); &apos;updating&apos; with its step, percent and time (leave the radio on); &apos;completed&apos; (take it off); &apos;failed&apos; with what went wrong (take it off and put it back to try again; after two failures on one cable try another cable); &apos;interrupted&apos; (stopped by a second Ctrl-C: the radio may have no working firmware, put it back on); &apos;no signal&apos; (not even the cable&apos;s echo comes back: check the cable and the adapter); &apos;unplugged&apos; (plug the adapter in); &apos;wrong region&apos; (a radio for another region: take it off, it is not updated); &apos;not a radio&apos; (an answer no RQ-V5 gives, or bytes sent unasked: take it off; probed only every 10 s); &apos;in use&apos; (another program holds the port, named when it can be seen: close it); &apos;stopping: no new radio&apos; (after Ctrl-C, SIGHUP or SIGTERM); &apos;waiting for the log: no new radio&apos; (the log takes no record). &apos;check this cable&apos; marks a cable whose last three radios failed while other cables completed theirs.</source>
        <translation>更新ステーションを動かします: すべての PORT(PORT がなければ、後から差し込んだものも含めすべての USB と ACM のアダプター)を見張り、ケーブルに載せた無線機を載っている間に1回だけ更新し、すべての書き込みをログに記録します。Ctrl-C で新しい無線機は始めず、実行中の更新は最後まで続けます。2回目の Ctrl-C で打ち切ります。SIGHUP(端末が閉じた、ログアウト)は何回来ても1回目の Ctrl-C と同じです。SIGTERM(サービスマネージャー、シャットダウン)も同じで、--stop-grace の後まだ実行中の更新は打ち切ります。ログに記録できない間(ディスクがいっぱい)は新しい無線機を始めません。ステーションは書けなかった記録を保ち、数秒ごとに書き直して、ログに記録できるようになると再開します。PORT はデバイスのパス(/dev/ttyUSB0)か COM1..COM16 です。終了ステータス: 0 停止した、1 ログを書けなかった、2 使い方の誤り・受け付けないイメージ・開けないログ・書き込めないディレクトリーにある --metrics FILE(ポートは開きません)、130 更新を打ち切った。

ケーブルごとに状態とすべきことを1行で示します: 「待機中」(無線機を載せてください)、「書き込み中」とステップ・パーセント・時間(無線機を外さないでください)、「完了」(外してください)、「失敗」と原因(外して載せ直し、もう一度試してください。同じケーブルで2回失敗したら別のケーブルを試してください)、「中断」(2回目の Ctrl-C で止まりました。無線機に動作するファームウェアがないかもしれないので載せ直してください)、「無信号」(ケーブルのエコーも返ってきません。ケーブルとアダプターを確かめてください)、「未接続」(アダプターを差し込んでください)、「仕向地違い」(別の仕向地の無線機です。外してください。更新しません)、「無線機以外」(RQ-V5 にはない応答か、求めていないバイトが来ました。外してください。10 秒ごとにだけ確認します)、「使用中」(別のプログラムがポートを使っています。分かればその名前を示します。閉じてください)、「停止中: 新規開始なし」(Ctrl-C、SIGHUP、SIGTERM の後)、「ログ待ち: 新規開始なし」(ログに記録できません)。「このケーブルを確認」は、他のケーブルが完了しているのに直近3台が失敗したケーブルに付きます。</translation>
    </message>
    <message>
        <source>--rearm-after %1: a number of seconds greater than 0 (0.5, 3, 10)</source>
        <translation>--rearm-after %1: 0 より大きい秒数を指定してください(0.5、3、10)</translation>
    </message>
    <message>
        <source>--stop-grace %1: a number of seconds greater than 0 (10, 75)</source>
        <translation>--stop-grace %1: 0 より大きい秒数を指定してください(10、75)</translation>
    </message>
    <message>
        <source>Run the station on BUS: &apos;system&apos; (the service), &apos;session&apos; (the user&apos;s own) or &apos;none&apos;. Without --bus and without PORT, a station already running on the session bus, else on the system bus, is shown instead of starting another; otherwise the station runs here and is on the session bus when there is one.</source>
        <translation>ステーションを BUS で動かします: &apos;system&apos;(サービス)、&apos;session&apos;(ユーザー自身のもの)、&apos;none&apos;。--bus も PORT もないときは、セッションバス、次にシステムバスですでに動いているステーションを、もう一つ始める代わりに表示します。それ以外ではステーションをここで動かし、セッションバスがあればそこに載せます。</translation>
    </message>
    <message>
        <source>--bus %1: system, session or none</source>
        <translation>--bus %1: system、session、none のどれかです</translation>
    </message>
</context>
<context>
    <name>station_lines</name>
    <message>
        <source>wrong access code: boot block left as it is</source>
        <translation>アクセスコード違い: ブートブロックはそのまま</translation>
    </message>
    <message>
        <source>boot block written</source>
        <translation>ブートブロックも書き込み</translation>
    </message>
    <message>
        <source>boot block left as it is</source>
        <translation>ブートブロックはそのまま</translation>
    </message>
    <message>
        <source>image CRC-32 %1</source>
        <translation>イメージ CRC-32 %1</translation>
    </message>
</context>
<context>
    <name>station_view</name>
    <message>
        <source>rqv5flash %1 station, image CRC-32 %2, log %3</source>
        <translation>rqv5flash %1 ステーション、イメージ CRC-32 %2、ログ %3</translation>
    </message>
</context>
<context>
    <name>station_window</name>
    <message>
        <source>RQ-V5 Station</source>
        <translation>RQ-V5 ステーション</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>ファームウェア</translation>
    </message>
    <message>
        <source>Firmware images (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;All files (*)</source>
        <translation>ファームウェアイメージ (*.mot *.s19 *.s28 *.s37 *.srec *.hex);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>一時停止(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Firmware...</source>
        <translation>ファームウェア(&amp;F)...</translation>
    </message>
    <message>
        <source>Log: %1</source>
        <translation>ログ: %1</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>再開(&amp;P)</translation>
    </message>
    <message>
        <source>Choose the firmware image the next radios get</source>
        <translation>次の無線機に書き込むファームウェアイメージを選びます</translation>
    </message>
    <message>
        <source>The station is stopping</source>
        <translation>ステーションは停止中です</translation>
    </message>
    <message>
        <source>Another image can be chosen once no radio is being updated</source>
        <translation>更新中の無線機がなくなると、別のイメージを選べます</translation>
    </message>
    <message>
        <source>built-in firmware</source>
        <translation>内蔵ファームウェア</translation>
    </message>
    <message>
        <source>   CRC-32 %1</source>
        <translation>   CRC-32 %1</translation>
    </message>
    <message>
        <source>Image: </source>
        <translation>イメージ: </translation>
    </message>
    <message>
        <source>Boot block written (access code)</source>
        <translation>ブートブロックも書き込み(アクセスコード)</translation>
    </message>
    <message>
        <source>Boot block left as it is</source>
        <translation>ブートブロックはそのまま</translation>
    </message>
    <message>
        <source>--access-code is not the access code; the boot block is left as it is</source>
        <translation>--access-code がアクセスコードではありません。ブートブロックはそのままにします</translation>
    </message>
    <message>
        <source>Close during the updates?</source>
        <translation>更新中に閉じますか?</translation>
    </message>
    <message>
        <source>Close and stop</source>
        <translation>閉じて中止</translation>
    </message>
</context>
<context>
    <name>station_words</name>
    <message>
        <source>rqv5flash: stopping
</source>
        <translation>rqv5flash: 停止します
</translation>
    </message>
    <message>
        <source>rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it
</source>
        <translation>rqv5flash: 停止します: 実行中の更新が1件あります。もう一度 Ctrl-C を押すと打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them
</source>
        <translation>rqv5flash: 停止します: 実行中の更新が %1 件あります。もう一度 Ctrl-C を押すと打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: the terminal closed (SIGHUP): stopping
</source>
        <translation>rqv5flash: 端末が閉じました(SIGHUP): 停止します
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: stopping
</source>
        <translation>rqv5flash: SIGTERM: 停止します
</translation>
    </message>
    <message>
        <source>rqv5flash: the terminal closed (SIGHUP): no new radio starts; 1 update still running runs to the end
</source>
        <translation>rqv5flash: 端末が閉じました(SIGHUP): 新しい無線機は始めません。実行中の更新1件は最後まで続けます
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; 1 update still running runs to the end
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。実行中の更新1件は最後まで続けます
</translation>
    </message>
    <message>
        <source>rqv5flash: the terminal closed (SIGHUP): no new radio starts; %1 updates still running run to the end
</source>
        <translation>rqv5flash: 端末が閉じました(SIGHUP): 新しい無線機は始めません。実行中の更新 %1 件は最後まで続けます
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; %1 updates still running run to the end
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。実行中の更新 %1 件は最後まで続けます
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; 1 update still running may take up to %1 s more to end, then it is abandoned
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。実行中の更新1件は終わるまであと最大 %1 秒待ち、その後打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; %1 updates still running may take up to %2 s more to end, then they are abandoned
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。実行中の更新 %1 件は終わるまであと最大 %2 秒待ち、その後打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s more to take the record it could not write
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。書き込めなかった記録1件をログが受け付けるのを最大 %1 秒待ちます
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s more to take the %2 records it could not write
</source>
        <translation>rqv5flash: SIGTERM: 新しい無線機は始めません。書き込めなかった記録 %2 件をログが受け付けるのを最大 %1 秒待ちます
</translation>
    </message>
    <message>
        <source>rqv5flash: interrupted; abandoning the update at the next wait
</source>
        <translation>rqv5flash: 中断します。更新を次の待ちで打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: interrupted; abandoning %1 updates at the next wait
</source>
        <translation>rqv5flash: 中断します。%1 件の更新を次の待ちで打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM&apos;s grace time (%1 s) is over; the log still takes no record: leaving without the record it could not write
</source>
        <translation>rqv5flash: SIGTERM の猶予時間 (%1 秒) が過ぎました。ログはまだ記録を受け付けません: 書き込めなかった記録1件を残さずに終了します
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM&apos;s grace time (%1 s) is over; the log still takes no record: leaving without the %2 records it could not write
</source>
        <translation>rqv5flash: SIGTERM の猶予時間 (%1 秒) が過ぎました。ログはまだ記録を受け付けません: 書き込めなかった記録 %2 件を残さずに終了します
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM&apos;s grace time (%1 s) is over; abandoning the update at the next wait
</source>
        <translation>rqv5flash: SIGTERM の猶予時間(%1 秒)が過ぎました。更新を次の待ちで打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: SIGTERM&apos;s grace time (%1 s) is over; abandoning %2 updates at the next wait
</source>
        <translation>rqv5flash: SIGTERM の猶予時間(%1 秒)が過ぎました。%2 件の更新を次の待ちで打ち切ります
</translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 could not be written (%2); no new radio is started until it takes records again, the updates in progress run to their end; the station keeps what it could not write and tries every few seconds
</source>
        <translation>rqv5flash: ログ %1 に書き込めませんでした(%2)。記録できるようになるまで新しい無線機は始めません。実行中の更新は最後まで続けます。ステーションは書けなかった記録を保ち、数秒ごとに書き直します
</translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 could not be written (%2); no new radio is started until it takes records again; the station keeps what it could not write and tries every few seconds
</source>
        <translation>rqv5flash: ログ %1 に書き込めませんでした(%2)。記録できるようになるまで新しい無線機は始めません。ステーションは書けなかった記録を保ち、数秒ごとに書き直します
</translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 takes records again; what was held is written, and radios start again
</source>
        <translation>rqv5flash: ログ %1 に再び記録できます。保留していた記録を書き込み、無線機の更新を再開します
</translation>
    </message>
    <message>
        <source>rqv5flash: %1: not there yet; its cable is shown unplugged until it appears
</source>
        <translation>rqv5flash: %1: まだありません。現れるまでそのケーブルは未接続と表示します
</translation>
    </message>
    <message>
        <source>rqv5flash: %1 was stopped during the erase or the write and has no working firmware; update it again.
</source>
        <translation>rqv5flash: %1 は消去か書き込みの途中で止まったため、動作するファームウェアがありません。もう一度更新してください。
</translation>
    </message>
    <message>
        <source>rqv5flash: %1 were stopped during the erase or the write and have no working firmware; update them again.
</source>
        <translation>rqv5flash: %1 は消去か書き込みの途中で止まったため、動作するファームウェアがありません。もう一度更新してください。
</translation>
    </message>
    <message>
        <source>the bus cannot be reached, so no view can attach: %1</source>
        <translation>バスにつながらないため、ビューは接続できません: %1</translation>
    </message>
    <message>
        <source>the station is not on the bus, so no view can attach: %1</source>
        <translation>ステーションはバスに載っていないため、ビューは接続できません: %1</translation>
    </message>
    <message>
        <source>the log goes on in a new file (rotated)</source>
        <translation>ログは新しいファイルに続きます(ローテート)</translation>
    </message>
    <message>
        <source>%1 started on %2 (operator %3)</source>
        <extracomment>%1 is the command (update, station), %2 the station&apos;s name</extracomment>
        <translation>%2 で %1 を開始(作業者 %3)</translation>
    </message>
    <message>
        <source>stopped (%1)</source>
        <extracomment>%1 is how the run ended, as the log records it</extracomment>
        <translation>停止(%1)</translation>
    </message>
    <message>
        <source>%1 of another region</source>
        <translation>別の仕向地 %1 台</translation>
    </message>
    <message>
        <source>%1 that answered as no RQ-V5 does</source>
        <translation>RQ-V5 にはない応答 %1 台</translation>
    </message>
    <message>
        <source>%1 not an RQ-V5</source>
        <translation>RQ-V5 以外 %1 台</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>; %1 radio not updated: %2</source>
        <translation>。未更新の無線機 %1 台: %2</translation>
    </message>
    <message>
        <source>; %1 radios not updated: %2</source>
        <translation>。未更新の無線機 %1 台: %2</translation>
    </message>
    <message>
        <source>Radios not updated: %1.</source>
        <translation>未更新の無線機: %1。</translation>
    </message>
    <message>
        <source>Paused: no new radio starts; press Resume (Alt+P)</source>
        <translation>一時停止中: 新しい無線機は始めません。再開するには「再開」(Alt+P) を押してください</translation>
    </message>
    <message>
        <source>%1; no new radio starts</source>
        <translation>%1。新しい無線機は始めません</translation>
    </message>
    <message>
        <source>Stopping: no new radio starts</source>
        <translation>停止中: 新しい無線機は始めません</translation>
    </message>
    <message>
        <source>The station has stopped; waiting for it to start again</source>
        <translation>ステーションが止まりました。再び始まるのを待っています</translation>
    </message>
    <message>
        <source>The log could not be written (%1): no new radio is started until it takes records again; what it could not take is kept.</source>
        <translation>ログに書き込めませんでした(%1)。ログが記録を受け付けるようになるまで新しい無線機は始めません。書き込めなかった記録は保持しています。</translation>
    </message>
    <message>
        <source>The log takes records again: what was kept is written, and radios start again.</source>
        <translation>ログが再び記録を受け付けます。保持していた記録を書き込み、無線機の更新を再開します。</translation>
    </message>
    <message>
        <source>%1 was refused: %2</source>
        <translation>%1 は受け付けられませんでした: %2</translation>
    </message>
    <message>
        <source>A radio began updating: choose the file again once no radio is updating.</source>
        <translation>無線機の更新が始まりました。更新中の無線機がなくなってから、もう一度ファイルを選んでください。</translation>
    </message>
    <message>
        <source>Firmware refused</source>
        <translation>ファームウェアを受け付けられません</translation>
    </message>
    <message>
        <source>Firmware not changed</source>
        <translation>ファームウェアは変更されていません</translation>
    </message>
    <message>
        <source>rqv5flash: showing the station running on the bus (version %1, image %2, log %3); &apos;p&apos; and Enter pause or resume it
</source>
        <translation>rqv5flash: バスで動いているステーションを表示しています(バージョン %1、イメージ %2、ログ %3)。p と Enter で一時停止・再開します
</translation>
    </message>
    <message>
        <source>rqv5flash: the station has stopped; waiting for it to start again
</source>
        <translation>rqv5flash: ステーションが止まりました。再び始まるのを待っています
</translation>
    </message>
    <message>
        <source>rqv5flash: only root and the members of the group rqv5flash may pause the station; ask an administrator to add you (sudo adduser %1 rqv5flash), then log in again
</source>
        <translation>rqv5flash: ステーションを一時停止できるのは root とグループ rqv5flash のメンバーだけです。管理者に追加を頼み(sudo adduser %1 rqv5flash)、ログインし直してください
</translation>
    </message>
    <message>
        <source>Only root and the members of the group rqv5flash may pause the station. Ask an administrator to add you (sudo adduser %1 rqv5flash), then log in again.</source>
        <translation>ステーションを一時停止できるのは root とグループ rqv5flash のメンバーだけです。管理者に追加を頼み(sudo adduser %1 rqv5flash)、ログインし直してください。</translation>
    </message>
    <message>
        <source>Only root and the members of the group rqv5flash may change the station&apos;s firmware. Ask an administrator to add you (sudo adduser %1 rqv5flash), then log in again.</source>
        <translation>ステーションのファームウェアを変更できるのは root とグループ rqv5flash のメンバーだけです。管理者に追加を頼み(sudo adduser %1 rqv5flash)、ログインし直してください。</translation>
    </message>
    <message>
        <source>Not paused</source>
        <translation>一時停止していません</translation>
    </message>
    <message>
        <source>%1: write %2 % (%3)
</source>
        <extracomment>a progress line: the port, how much of the write is done, the time so far</extracomment>
        <translation>%1: 書き込み %2 % (%3)
</translation>
    </message>
    <message>
        <source>rqv5flash: interrupted; stopping every radio at its next wait
</source>
        <translation>rqv5flash: 中断します。各無線機を次の待ちで止めます
</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n radios completed; interrupted.
</source>
        <translation>
            <numerusform>%n 台中 %1 台が完了しました。中断しました。
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n radios completed.
</source>
        <translation>
            <numerusform>%n 台中 %1 台が完了しました。
</numerusform>
        </translation>
    </message>
    <message>
        <source>rqv5flash: the log %1 lacks the end of the update on %2 (%3) begun at %4: %5 %6
</source>
        <extracomment>%5 is how the update ended, %6 what it saw; both as the log records them</extracomment>
        <translation>rqv5flash: ログ %1 に、%4 に始まった %2(%3)の更新の終了がありません: %5 %6
</translation>
    </message>
    <message>
        <source>paused</source>
        <extracomment>why no new radio starts</extracomment>
        <translation>一時停止中</translation>
    </message>
    <message>
        <source>stopping</source>
        <extracomment>why no new radio starts</extracomment>
        <translation>停止中</translation>
    </message>
    <message>
        <source>waiting for the log</source>
        <extracomment>why no new radio starts: the log takes no record</extracomment>
        <translation>ログ待ち</translation>
    </message>
    <message>
        <source>waiting for the log: 1 record held</source>
        <translation>ログ待ち: 保留中の記録1件</translation>
    </message>
    <message>
        <source>waiting for the log: %1 records held</source>
        <translation>ログ待ち: 保留中の記録 %1 件</translation>
    </message>
    <message>
        <source>%1: no new radio</source>
        <extracomment>a cable&apos;s state word, and the station&apos;s hold in a line: %1 says why no new radio starts (paused, stopping, ...)</extracomment>
        <translation>%1: 新規開始なし</translation>
    </message>
    <message>
        <source>left without working firmware: %1 — put it back on to update it</source>
        <extracomment>the cable whose radio an abandoned update left without firmware</extracomment>
        <translation>ファームウェアのない無線機: %1 — 載せ直して更新してください</translation>
    </message>
    <message>
        <source>left without working firmware: %1 — put each back on to update it</source>
        <extracomment>the cables whose radios an abandoned update left without firmware</extracomment>
        <translation>ファームウェアのない無線機: %1 — それぞれ載せ直して更新してください</translation>
    </message>
    <message>
        <source>waiting for a USB or ACM serial adapter</source>
        <translation>USB または ACM シリアルアダプターを待っています</translation>
    </message>
    <message>
        <source>waiting for a USB or ACM serial adapter; each is added as it is plugged in
</source>
        <translation>USB または ACM シリアルアダプターを待っています。差し込まれたものから順に加えます
</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more cables</source>
        <translation>
            <numerusform>... ほか %n 本のケーブル</numerusform>
        </translation>
    </message>
    <message>
        <source>Radios are being updated. If you close now, their updates stop and those radios are left without working firmware until they are updated again.</source>
        <translation>無線機を更新中です。いま閉じると更新が止まり、それらの無線機は更新し直すまでファームウェアのない状態になります。</translation>
    </message>
    <message>
        <source>A radio is being updated on %1. If you close now, their updates stop and those radios are left without working firmware until they are updated again.</source>
        <translation>%1 で無線機を更新中です。いま閉じると更新が止まり、その無線機は更新し直すまでファームウェアのない状態になります。</translation>
    </message>
    <message>
        <source>Radios are being updated on %1 and %2. If you close now, their updates stop and those radios are left without working firmware until they are updated again.</source>
        <translation>%1 と %2 で無線機を更新中です。いま閉じると更新が止まり、それらの無線機は更新し直すまでファームウェアのない状態になります。</translation>
    </message>
    <message>
        <source>rqv5flash: the update on %1 (%2) begun at %3 is still running in another run of the program
</source>
        <translation>rqv5flash: %3 に始まった %1(%2)の更新は、このプログラムの別の実行でまだ続いています
</translation>
    </message>
    <message>
        <source>rqv5flash: the update on %1 (%2) begun at %3 never ended; the radio may need updating again
</source>
        <translation>rqv5flash: %3 に始まった %1(%2)の更新は終わっていません。無線機をもう一度更新する必要があるかもしれません
</translation>
    </message>
    <message>
        <source>  its end is now logged: unfinished
</source>
        <translation>  その終了を「未完了」としてログに記録しました
</translation>
    </message>
    <message>
        <source>passed %1 · failed %2</source>
        <translation>合格 %1 · 失敗 %2</translation>
    </message>
    <message>
        <source>Passed %1   Failed %2   Yield %3   %4 radios/hour</source>
        <translation>合格 %1   失敗 %2   良品率 %3   %4 台/時</translation>
    </message>
    <message>
        <source>passed %1</source>
        <translation>合格 %1</translation>
    </message>
    <message>
        <source>failed %1</source>
        <translation>失敗 %1</translation>
    </message>
    <message>
        <source>yield %1</source>
        <translation>良品率 %1</translation>
    </message>
    <message>
        <source>%1 radios/h</source>
        <translation>%1 台/時</translation>
    </message>
    <message>
        <source>— radios/h</source>
        <translation>— 台/時</translation>
    </message>
</context>
<context>
    <name>update</name>
    <message>
        <source>PORT</source>
        <extracomment>a column heading of the table that ends an update</extracomment>
        <translation>ポート</translation>
    </message>
    <message>
        <source>DEVICE</source>
        <extracomment>a column heading: the serial device&apos;s path</extracomment>
        <translation>デバイス</translation>
    </message>
    <message>
        <source>OUTCOME</source>
        <extracomment>a column heading: how the update ended</extracomment>
        <translation>結果</translation>
    </message>
    <message>
        <source>TIME</source>
        <extracomment>a column heading: how long the update took</extracomment>
        <translation>時間</translation>
    </message>
    <message>
        <source>PACKETS</source>
        <extracomment>a column heading: how many packets were sent</extracomment>
        <translation>パケット</translation>
    </message>
    <message>
        <source>REPEATS</source>
        <extracomment>a column heading: how many attempts were repeated</extracomment>
        <translation>再送</translation>
    </message>
    <message>
        <source>DIAGNOSIS</source>
        <extracomment>a column heading: what a failed update saw</extracomment>
        <translation>診断</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>Print the results as one JSON document on standard output; progress goes to standard error.</source>
        <translation>結果を JSON ドキュメント1つとして標準出力に出力します。進み具合は標準エラー出力に出ます。</translation>
    </message>
    <message>
        <source>Append a start and an end record of every radio&apos;s update to FILE, as JSON Lines.</source>
        <translation>各無線機の更新の開始と終了の記録を JSON Lines として FILE に追記します。</translation>
    </message>
    <message>
        <source>Update the radio on every USB and ACM serial port.</source>
        <translation>USB と ACM のすべてのシリアルポートの無線機を更新します。</translation>
    </message>
    <message>
        <source>Update the radio on every PORT at the same time, as the window&apos;s Start button does: identify, connect, erase, write, end. PORT is a device path (/dev/ttyUSB0) or COM1..COM16 as the window numbers them. Exit status: 0 when every radio completed, 1 when any did not or a log record could not be written, 2 for a usage error, a refused image or a log that cannot be opened (no port is opened), 130 after Ctrl-C.</source>
        <translation>ウィンドウの開始ボタンと同じく、すべての PORT の無線機を同時に更新します: 識別、接続、消去、書き込み、終了処理。PORT はデバイスのパス(/dev/ttyUSB0)か、ウィンドウと同じ番号の COM1..COM16 です。終了ステータス: 0 すべての無線機が完了、1 完了しなかった無線機があるかログの記録を書けなかった、2 使い方の誤り・受け付けないイメージ・開けないログ(ポートは開きません)、130 Ctrl-C で中断。</translation>
    </message>
    <message>
        <source>--all: no USB or ACM serial port found; check the cables</source>
        <translation>--all: USB や ACM のシリアルポートが見つかりません。ケーブルを確かめてください</translation>
    </message>
    <message>
        <source>no PORT given (a device path or COM1..COM16, or --all)</source>
        <translation>PORT が指定されていません(デバイスのパス、COM1..COM16、または --all)</translation>
    </message>
</context>
<context>
    <name>write_options</name>
    <message>
        <source>--baud %1: the rates are 9600, 38400 and 57600</source>
        <translation>--baud %1: 通信速度は 9600、38400、57600 のいずれかです</translation>
    </message>
    <message>
        <source>--%1 needs a file name</source>
        <translation>--%1 にはファイル名が必要です</translation>
    </message>
    <message>
        <source>Write FILE instead of the built-in firmware.</source>
        <translation>内蔵ファームウェアの代わりに FILE を書き込みます。</translation>
    </message>
    <message>
        <source>Line rate: 9600, 38400 or 57600 (the default).</source>
        <translation>通信速度: 9600、38400、57600(既定)。</translation>
    </message>
    <message>
        <source>Also erase and write the boot block when CODE is the access code, as the window&apos;s pin-number box does.</source>
        <translation>CODE がアクセスコードのとき、ウィンドウのピン番号欄と同じくブートブロックも消去して書き込みます。</translation>
    </message>
    <message>
        <source>Who updates the radios, for the log (the default: the login name).</source>
        <translation>ログに記録する作業者名(既定: ログイン名)。</translation>
    </message>
    <message>
        <source>The image&apos;s name in the log (the default: the file&apos;s name, or &quot;built-in&quot; and the version).</source>
        <translation>ログに記録するイメージ名(既定: ファイル名、または &quot;built-in&quot; とバージョン)。</translation>
    </message>
    <message>
        <source>rqv5flash: --access-code is not the access code; the boot block is left as it is
</source>
        <translation>rqv5flash: --access-code がアクセスコードではありません。ブートブロックはそのままにします
</translation>
    </message>
</context>
</TS>
