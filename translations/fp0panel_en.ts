<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>HistoryTexts</name>
    <message>
        <source>监视列表中有空的条目。请删去多余的逗号。</source>
        <translation>The watch list has an empty entry. Remove the extra comma.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”由大到小。请先写较小的地址。</source>
        <translation>“%1” in the watch list runs downwards. Write the lower address first.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”须包含偶数个寄存器（每个 32 位值占两个）。</source>
        <translation>“%1” in the watch list must hold an even number of registers (each 32-bit value takes two).</translation>
    </message>
    <message>
        <source>监视列表中的“%1”与前面的条目重复。</source>
        <translation>“%1” in the watch list repeats an earlier entry.</translation>
    </message>
    <message>
        <source>监视的寄存器不能超过 200 个（“%1”超出）。</source>
        <translation>At most 200 registers can be watched (“%1” goes beyond).</translation>
    </message>
    <message>
        <source>文件夹不存在。</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>没有写入权限。</source>
        <translation>No permission to write.</translation>
    </message>
    <message>
        <source>这是一个文件夹。</source>
        <translation>It is a folder.</translation>
    </message>
    <message>
        <source>该文件已有不同的表头，文件未被改动。</source>
        <translation>The file has another header; it was left untouched.</translation>
    </message>
    <message>
        <source>磁盘已满。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>系统错误 %1。</source>
        <translation>System error %1.</translation>
    </message>
    <message>
        <source>无法记录到文件 %1：%2请选择另一个文件。</source>
        <translation>Cannot record to the file %1: %2 Choose another file.</translation>
    </message>
    <message>
        <source>写入记录文件 %1 时出错：%2记录已停止。</source>
        <translation>Writing the record file %1 failed: %2 The record has stopped.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”不是可监视的地址。请输入如 DT100、WR3、SV0、X1F 或 T3 的地址，或同一区内的范围（如 DT100-DT103）。</source>
        <translation>“%1” in the watch list is not a device that can be watched. Enter an address such as DT100, WR3, SV0, X1F or T3, or a range within one area (such as DT100-DT103).</translation>
    </message>
    <message>
        <source>监视列表中的“%1”缺少地址编号。请输入如 DT100 或 DT100-DT103。</source>
        <translation>“%1” in the watch list has no address number. Enter one such as DT100 or DT100-DT103.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”格式无效。字的格式可为 :u（无符号）、:h（十六进制）、:b（二进制）或 :bcd；DT、LD、FL 还可为 :d32、:u32、:h32（32 位）或 :f（浮点）。</source>
        <translation>“%1” in the watch list has an invalid format. A word takes :u (unsigned), :h (hexadecimal), :b (binary) or :bcd; DT, LD and FL also :d32, :u32, :h32 (32-bit) or :f (float).</translation>
    </message>
    <message>
        <source>监视列表中的“%1”超出 %2–%3。</source>
        <translation>“%1” in the watch list is outside %2–%3.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”与每个周期都读取的 %2–%3 重复。</source>
        <translation>“%1” in the watch list repeats %2–%3, which every cycle reads anyway.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”的格式不适用于该区：触点不带格式，WX、WY、WR、WL、SV、EV 只用 16 位的格式。</source>
        <translation>“%1” in the watch list has a format its area does not take: contacts take none, and WX, WY, WR, WL, SV and EV only 16-bit ones.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”不是触点地址。X、Y、R、L 的地址是十进制的字号加一位十六进制的位号，如 X1F、R9013。</source>
        <translation>“%1” in the watch list is not a contact address. An X, Y, R or L address is a decimal word number and one hexadecimal bit digit, such as X1F or R9013.</translation>
    </message>
    <message>
        <source>监视列表中的“%1”跨越两个区。范围须在同一区内，如 WR3-WR5。</source>
        <translation>“%1” in the watch list runs across two areas. A range stays within one area, such as WR3-WR5.</translation>
    </message>
    <message>
        <source>“%1”不能写入 %2：%2 的值须为%3。没有发出任何命令。</source>
        <translation>“%1” cannot be written to %2: a value of %2 is %3. Nothing was sent.</translation>
    </message>
    <message>
        <source>-32768 至 32767 的整数</source>
        <translation>a whole number from -32768 to 32767</translation>
    </message>
    <message>
        <source>0 至 65535 的整数</source>
        <translation>a whole number from 0 to 65535</translation>
    </message>
    <message>
        <source>1 至 4 位十六进制数</source>
        <translation>1 to 4 hexadecimal digits</translation>
    </message>
    <message>
        <source>-2147483648 至 2147483647 的整数</source>
        <translation>a whole number from -2147483648 to 2147483647</translation>
    </message>
    <message>
        <source>1 至 16 位二进制数</source>
        <translation>1 to 16 binary digits</translation>
    </message>
    <message>
        <source>1 至 4 位十进制数字（BCD）</source>
        <translation>1 to 4 decimal digits (BCD)</translation>
    </message>
    <message>
        <source>0 至 4294967295 的整数</source>
        <translation>a whole number from 0 to 4294967295</translation>
    </message>
    <message>
        <source>1 至 8 位十六进制数</source>
        <translation>1 to 8 hexadecimal digits</translation>
    </message>
    <message>
        <source>单精度浮点数（如 3.5、-0.5、1e-3、nan、inf）</source>
        <translation>a single-precision float (such as 3.5, -0.5, 1e-3, nan, inf)</translation>
    </message>
    <message>
        <source>1（置位）或 0（复位）</source>
        <translation>1 (set) or 0 (reset)</translation>
    </message>
    <message>
        <source>无法读取记录 %1：系统错误 %2。</source>
        <translation>Cannot read the record %1: system error %2.</translation>
    </message>
    <message>
        <source>%1 不是记录文件：第 %2 行不是记录的表头。</source>
        <translation>%1 is not a record: line %2 is no record&apos;s header.</translation>
    </message>
    <message>
        <source>记录 %1 的第 %2 行已损坏，文件未显示。</source>
        <translation>Line %2 of the record %1 is broken; the file is not shown.</translation>
    </message>
</context>
<context>
    <name>PlcInfoTexts</name>
    <message>
        <source>PLC信息</source>
        <translation>PLC info</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>型号代码：</source>
        <translation>Model code:</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>程序容量：</source>
        <translation>Program capacity:</translation>
    </message>
    <message>
        <source>运行模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>远程模式：</source>
        <translation>Remote:</translation>
    </message>
    <message>
        <source>错误标志：</source>
        <translation>Errors:</translation>
    </message>
    <message>
        <source>自诊断代码：</source>
        <translation>Self-diagnostic code:</translation>
    </message>
    <message>
        <source>扫描时间：</source>
        <translation>Scan time:</translation>
    </message>
    <message>
        <source>未知型号（代码 %1）</source>
        <translation>unknown model (code %1)</translation>
    </message>
    <message>
        <source>%1k 步</source>
        <translation>%1k steps</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>自诊断错误</source>
        <translation>self-diagnostic error</translation>
    </message>
    <message>
        <source>电池异常</source>
        <translation>battery error</translation>
    </message>
    <message>
        <source>I/O校验错误</source>
        <translation>I/O verify error</translation>
    </message>
    <message>
        <source>运算错误</source>
        <translation>operation error</translation>
    </message>
    <message>
        <source>错误标志位 %1</source>
        <translation>error flag bit %1</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 ms（最短 %2 ms，最长 %3 ms）</source>
        <translation>%1 ms (least %2 ms, most %3 ms)</translation>
    </message>
    <message>
        <source>PLC没有提供</source>
        <translation>not given by the PLC</translation>
    </message>
    <message>
        <source>读取于 %1</source>
        <translation>Read at %1</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>通讯口 %1 没有打开，无法读取PLC信息。</source>
        <translation>The port %1 is not open: the PLC info cannot be read.</translation>
    </message>
    <message>
        <source>PLC拒绝了读取：错误代码 %1</source>
        <translation>The PLC refused the read: error code %1</translation>
    </message>
    <message>
        <source>PLC拒绝了读取：错误代码 %1（%2）</source>
        <translation>The PLC refused the read: error code %1 (%2)</translation>
    </message>
    <message>
        <source>PLC在 %1 秒内没有应答。请检查通讯线路和站号。</source>
        <translation>No reply from the PLC within %1 s. Check the line and the station.</translation>
    </message>
    <message>
        <source>通讯口已断开，没有读到PLC信息。</source>
        <translation>The port went away: the PLC info was not read.</translation>
    </message>
    <message>
        <source>通讯线路还未恢复正常，这次没有读到PLC信息。</source>
        <translation>The line has not recovered yet: the PLC info was not read this time.</translation>
    </message>
    <message>
        <source>PLC报警</source>
        <translation>PLC error</translation>
    </message>
    <message>
        <source>PLC报告：%1；自诊断代码 %2。详见“PLC信息”（Ctrl+I）。</source>
        <translation>The PLC reports: %1; self-diagnostic code %2. See “PLC info” (Ctrl+I).</translation>
    </message>
    <message>
        <source>查找PLC…</source>
        <translation>Find PLC…</translation>
    </message>
    <message>
        <source>查找PLC</source>
        <translation>Find PLC</translation>
    </message>
    <message>
        <source>正在查找：%1 波特，任意站号（EE）</source>
        <translation>Trying %1 baud, any station (EE)</translation>
    </message>
    <message>
        <source>正在查找：%1 波特，站号 %2</source>
        <translation>Trying %1 baud, station %2</translation>
    </message>
    <message>
        <source>找到PLC：%1，站号 %2，%3 波特。</source>
        <translation>Found a PLC: %1, station %2, %3 baud.</translation>
    </message>
    <message>
        <source>使用这个站号和波特率吗？</source>
        <translation>Use this station and rate?</translation>
    </message>
    <message>
        <source>通讯口 %1 上没有PLC应答（已试 2400 至 115200 波特）。请检查编程电缆是否插好、PLC是否通电，以及所选通讯口是否为PLC所接的通讯口，然后再试。</source>
        <translation>No PLC answers on the port %1 (tried 2400 to 115200 baud). Check that the programming cable is plugged in, that the PLC is powered, and that the port chosen is the one the PLC is on, then try again.</translation>
    </message>
    <message>
        <source>通讯口 %1 上有PLC以 %2 波特应答任意站号（EE），但站号 %3–%4 都没有应答。请检查PLC的站号设置后再试。</source>
        <translation>A PLC on the port %1 answers any station (EE) at %2 baud, but none of stations %3–%4 answers. Check the PLC&apos;s station setting, then try again.</translation>
    </message>
</context>
<context>
    <name>Wording</name>
    <message>
        <source>松下PLC通讯</source>
        <translation>Panasonic PLC Link</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>RUN</translation>
    </message>
    <message>
        <source>PROG</source>
        <translation>PROG</translation>
    </message>
    <message>
        <source>PLC运行</source>
        <translation>PLC RUN</translation>
    </message>
    <message>
        <source>PLC停止</source>
        <translation>PLC PROG</translation>
    </message>
    <message>
        <source>plc编程口波特率设为9600</source>
        <translation>PLC port at 9600 baud</translation>
    </message>
    <message>
        <source>输入点状态实时显示：将PLC某输入点接通，相应指示灯颜色发生变化！</source>
        <translation>Inputs, live: a lamp changes colour when its PLC input is on!</translation>
    </message>
    <message>
        <source>输出点状态实时显示：PLC某输出点有输出，相应的指示灯颜色发生变化！</source>
        <translation>Outputs, live: a lamp changes colour when its PLC output is on!</translation>
    </message>
    <message>
        <source>中间继电器R状态实时显示：R0--R7某一位状态发生变化，相应的指示灯颜色发生变化！</source>
        <translation>Relays R, live: a lamp changes colour when its bit of R0--R7 changes!</translation>
    </message>
    <message>
        <source>通讯口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>通讯超时：</source>
        <translation>Timeout:</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>通讯状态</source>
        <translation>Link status</translation>
    </message>
    <message>
        <source>编程电缆接PLC编程口，站号01；故障请联系设备维护人员</source>
        <translation>Cable to PLC program port, station 01; faults: call maintenance</translation>
    </message>
    <message>
        <source>寄存器数值实时显示</source>
        <translation>Data registers, live</translation>
    </message>
    <message>
        <source>DT%1：</source>
        <translation>DT%1:</translation>
    </message>
    <message>
        <source>寄存器DT：数值操作</source>
        <translation>Register DT: read and write</translation>
    </message>
    <message>
        <source>  类型</source>
        <translation>  Base</translation>
    </message>
    <message>
        <source>十进制</source>
        <translation>Dec</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>  位数</source>
        <translation>  Bits</translation>
    </message>
    <message>
        <source>16位</source>
        <translation>16</translation>
    </message>
    <message>
        <source>32位</source>
        <translation>32</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>读/写数值：</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>读值</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>寄存器D写入</source>
        <translation>Write D</translation>
    </message>
    <message>
        <source>元件状态</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>状态指示灯</source>
        <translation>State lamp</translation>
    </message>
    <message>
        <source>置位</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>查询状态</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>Link OK</translation>
    </message>
    <message>
        <source>通讯不正常</source>
        <translation>Link failing</translation>
    </message>
    <message>
        <source>您的电脑没有此通讯口</source>
        <translation>No such port here</translation>
    </message>
    <message>
        <source>请输入元件地址！</source>
        <translation>Please enter a valid address!</translation>
    </message>
    <message>
        <source>数值超限！</source>
        <translation>Value out of range!</translation>
    </message>
    <message>
        <source>请输入有效数值！</source>
        <translation>Please enter a valid value!</translation>
    </message>
    <message>
        <source>通讯口 %1 没有打开，命令“%2”没有发出。请在“通讯口：”中选择一个可用的通讯口。</source>
        <translation>Port %1 is not open; the command “%2” was not sent. Choose a working port under “Port:”.</translation>
    </message>
    <message>
        <source>PLC拒绝了命令“%1”：错误代码 %2</source>
        <translation>The PLC refused the command “%1”: error code %2</translation>
    </message>
    <message>
        <source>PLC拒绝了命令“%1”：错误代码 %2（%3）</source>
        <translation>The PLC refused the command “%1”: error code %2 (%3)</translation>
    </message>
    <message>
        <source>命令“%1”在 %2 秒内没有得到PLC的应答：PLC可能已经执行，也可能没有执行。请检查通讯线路，查看状态后再试。</source>
        <translation>The PLC did not answer the command “%1” within %2 s: the PLC may or may not have carried it out. Check the line, look at the state, then try again.</translation>
    </message>
    <message>
        <source>通讯口 %1 已断开，命令“%2”没有得到确认：PLC可能已经执行，也可能没有执行。请检查通讯线路，查看状态后再试。</source>
        <translation>Port %1 was lost and the command “%2” was not confirmed: the PLC may or may not have carried it out. Check the line, look at the state, then try again.</translation>
    </message>
    <message>
        <source>通讯口 %1 已断开，命令“%2”没有发出。请检查通讯线路后再试。</source>
        <translation>Port %1 was lost; the command “%2” was not sent. Check the line, then try again.</translation>
    </message>
    <message>
        <source>命令“%1”没有发出：PLC没有应答前一帧，线路还未恢复正常。请检查通讯线路后再试。</source>
        <translation>The command “%1” was not sent: the PLC did not answer the frame before it, and the line has not recovered. Check the line, then try again.</translation>
    </message>
    <message>
        <source>校验码错误</source>
        <translation>check code error</translation>
    </message>
    <message>
        <source>格式错误</source>
        <translation>format error</translation>
    </message>
    <message>
        <source>不支持的命令</source>
        <translation>command not supported</translation>
    </message>
    <message>
        <source>多帧处理错误</source>
        <translation>multi-frame error</translation>
    </message>
    <message>
        <source>链接设置错误</source>
        <translation>link setting error</translation>
    </message>
    <message>
        <source>同时操作错误</source>
        <translation>simultaneous operation error</translation>
    </message>
    <message>
        <source>禁止发送</source>
        <translation>sending disabled</translation>
    </message>
    <message>
        <source>忙</source>
        <translation>busy</translation>
    </message>
    <message>
        <source>参数错误</source>
        <translation>parameter error</translation>
    </message>
    <message>
        <source>数据错误</source>
        <translation>data error</translation>
    </message>
    <message>
        <source>登录错误</source>
        <translation>registration error</translation>
    </message>
    <message>
        <source>PLC模式错误</source>
        <translation>PLC mode error</translation>
    </message>
    <message>
        <source>保护错误</source>
        <translation>protect error</translation>
    </message>
    <message>
        <source>地址错误</source>
        <translation>address error</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>设备不存在。请检查串口适配器和电缆是否插好；设备出现后会自动连接。</source>
        <translation>The device does not exist. Check that the serial adapter and the cable are plugged in; the port is taken up as soon as the device appears.</translation>
    </message>
    <message>
        <source>没有权限。请将当前用户加入 dialout 组后重新登录。</source>
        <translation>Permission denied. Add this user to the dialout group, then log in again.</translation>
    </message>
    <message>
        <source>通讯口正被其他程序使用。请关闭占用它的程序（例如另一个操作面板或串口终端）；通讯口空出后会自动连接。</source>
        <translation>The port is in use by another program. Close that program (another operator panel or a serial terminal, say); the port is taken up as soon as it is free.</translation>
    </message>
    <message>
        <source>这不是串口设备。请选择串口适配器所在的通讯口，或将 FP0PANEL_COM%1 设为串口设备。</source>
        <translation>This is not a serial device. Choose the port of the serial adapter, or set FP0PANEL_COM%1 to a serial device.</translation>
    </message>
    <message>
        <source>打开失败。请检查设备。</source>
        <translation>Opening failed. Check the device.</translation>
    </message>
    <message>
        <source>无法打开通讯口 Com%1（%2）：</source>
        <translation>Cannot open port Com%1 (%2): </translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>这台电脑没有串口。请插上串口适配器（插上后会自动连接），或用环境变量 FP0PANEL_COM%1 指定设备。</source>
        <translation>This computer has no serial port. Plug in a serial adapter (it is taken up as soon as it is plugged in), or name the device in the environment variable FP0PANEL_COM%1.</translation>
    </message>
    <message>
        <source>Com1 至 Com%1</source>
        <translation>Com1 to Com%1</translation>
    </message>
    <message numerus="yes">
        <source>这台电脑只有 %n 个串口（%1）。请选择其中一个，或用环境变量 FP0PANEL_COM%2 指定设备。</source>
        <translation>
            <numerusform>This computer has only %n serial port (%1). Choose it, or name the device in the environment variable FP0PANEL_COM%2.</numerusform>
            <numerusform>This computer has only %n serial ports (%1). Choose one of them, or name the device in the environment variable FP0PANEL_COM%2.</numerusform>
        </translation>
    </message>
    <message>
        <source>无法打开通讯口 Com%1：</source>
        <translation>Cannot open port Com%1: </translation>
    </message>
    <message>
        <source>通讯口正被程序 %1（进程号 %2）使用。请关闭该程序（例如另一个操作面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连接。</source>
        <translation>The port is in use by the program %1 (process %2). Close that program (another operator panel or a serial terminal, perhaps another user&apos;s); the port is taken up as soon as it is free.</translation>
    </message>
    <message>
        <source>通讯口正被进程号为 %1 的程序使用。请关闭该程序（例如另一个操作面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连接。</source>
        <translation>The port is in use by the program with process number %1. Close that program (another operator panel or a serial terminal, perhaps another user&apos;s); the port is taken up as soon as it is free.</translation>
    </message>
    <message>
        <source>设备不接受通讯参数 %1 波特、8 位数据、奇校验、1 位停止位。请确认它是支持奇校验的串口。</source>
        <translation>The device does not take the line settings %1 baud, 8 data bits, odd parity, 1 stop bit. Make sure it is a serial port that supports odd parity.</translation>
    </message>
    <message>
        <source>网络地址无效。请写成 tcp://主机:端口，例如 tcp://192.168.1.10:9094。</source>
        <translation>The network address is not valid. Write it as tcp://HOST:PORT, for example tcp://192.168.1.10:9094.</translation>
    </message>
    <message>
        <source>无法打开通讯口 %1：</source>
        <translation>Cannot open port %1: </translation>
    </message>
    <message>
        <source>plc编程口波特率%1</source>
        <translation>PLC port: %1 baud</translation>
    </message>
    <message>
        <source>编程电缆接PLC编程口，站号%1；故障请联系设备维护人员</source>
        <translation>Cable to PLC program port, station %1; faults: call maintenance</translation>
    </message>
    <message>
        <source>线路重复应答</source>
        <translation>The line repeats replies</translation>
    </message>
    <message>
        <source>命令“%1”没有得到确认：线路重复应答，收到的应答可能是前一帧应答的副本，PLC可能已经执行，也可能没有执行。请查看状态后再试。</source>
        <translation>The command “%1” was not confirmed: the line repeats replies, and the reply received may be a copy of an earlier one. The PLC may or may not have carried it out. Check the state, then try again.</translation>
    </message>
    <message>
        <source>命令“%1”没有发出：已有 %2 条命令等待发送。请等它们完成后再试。</source>
        <translation>The command “%1” was not sent: %2 commands are already waiting to be sent. Wait until they are done, then try again.</translation>
    </message>
    <message>
        <source>%1 · 站号%2 · 间隔%3 ms</source>
        <translation>%1 · station %2 · gap %3 ms</translation>
    </message>
    <message>
        <source>%1 · %2 8O1 · 站号%3 · 间隔%4 ms</source>
        <translation>%1 · %2 8O1 · station %3 · gap %4 ms</translation>
    </message>
    <message>
        <source>据锁文件 %1</source>
        <translation>as its lock file %1 says</translation>
    </message>
    <message>
        <source>这不是串口设备。请在“通讯口：”中选择串口适配器所在的通讯口，或用 --port 指定串口设备（例如 /dev/ttyUSB0）。</source>
        <translation>This is not a serial device. Choose the serial adapter&apos;s port under “Port:”, or give a serial device with --port (for example /dev/ttyUSB0).</translation>
    </message>
    <message>
        <source>对方拒绝连接：该端口没有服务在监听。请检查串口服务器的地址、端口号以及它是否已开机；服务器恢复后会自动连接。</source>
        <translation>The connection was refused: nothing listens on that port. Check the serial server&apos;s address and port number and that it is switched on; the connection is taken up as soon as the server is back.</translation>
    </message>
    <message>
        <source>找不到主机。请检查主机名是否写对以及网络的域名设置；找到后会自动连接。</source>
        <translation>The host was not found. Check the host name and the network&apos;s name settings; the connection is taken up as soon as it is found.</translation>
    </message>
    <message>
        <source>网络不可达。请检查网线和本机的网络设置；网络恢复后会自动连接。</source>
        <translation>The network is unreachable. Check the network cable and this computer&apos;s network settings; the connection is taken up as soon as the network is back.</translation>
    </message>
    <message>
        <source>连接没有应答。请检查地址是否正确、串口服务器是否已开机，以及防火墙是否放行该端口；之后会自动重试。</source>
        <translation>The connection got no answer. Check the address, that the serial server is switched on, and that a firewall lets the port through; it is tried again by itself.</translation>
    </message>
    <message>
        <source>对方关闭了连接。请检查串口服务器是否只允许一个客户端，是否被其他程序占用；之后会自动重试。</source>
        <translation>The far end closed the connection. Check whether the serial server allows one client only and another program holds it; it is tried again by itself.</translation>
    </message>
    <message>
        <source>网络口未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>网络连接已断开</source>
        <translation>Connection closed</translation>
    </message>
    <message>
        <source>MQTT 服务器 %1 连不上，轮询照常，正在重连</source>
        <translation>MQTT broker %1 unreachable; polling goes on, reconnecting</translation>
    </message>
    <message>
        <source>MQTT 服务器 %1 拒绝了用户名或密码，数据不再发往工厂网络。</source>
        <translation>The MQTT broker %1 refused the user name or password; nothing more goes to the plant network.</translation>
    </message>
</context>
<context>
    <name>panel::LineSettingsDialog</name>
    <message>
        <source>通讯设置</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>站号：</source>
        <translation>Station:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Rate:</translation>
    </message>
    <message>
        <source>8 位数据、奇校验、1 位停止位</source>
        <translation>8 data bits, odd parity, 1 stop bit</translation>
    </message>
    <message>
        <source>间隔：</source>
        <translation>Gap:</translation>
    </message>
    <message>
        <source>毫秒（0–%1）</source>
        <translation>ms (0–%1)</translation>
    </message>
    <message>
        <source>站号须为 %1 至 %2 的整数。</source>
        <translation>The station must be a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>波特率须为 %1 或 %2。</source>
        <translation>The rate must be %1 or %2.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>间隔须为 0 至 %1 毫秒的整数。</source>
        <translation>The gap must be a whole number of milliseconds from 0 to %1.</translation>
    </message>
</context>
<context>
    <name>panel::MonitorWindow</name>
    <message>
        <source>监控表</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>本周期未读到：显示的是上次读到的值。</source>
        <translation>Not read this cycle: this is the last value read.</translation>
    </message>
    <message>
        <source>置位</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
</context>
<context>
    <name>panel::PanelWindow</name>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>记录到文件…</source>
        <translation>Record to file…</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>通讯设置…</source>
        <translation>Line settings…</translation>
    </message>
    <message>
        <source>监视列表已改变，记录文件 %1 的表头与之不符，记录已停止。如需继续记录，请重新选择记录文件。</source>
        <translation>The watch list has changed and no longer matches the header of the record file %1, so the record has stopped. To go on recording, choose a record file again.</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>监控表</source>
        <translation>Monitor</translation>
    </message>
</context>
<context>
    <name>panel::TrendWindow</name>
    <message>
        <source>导出 PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>PNG 图像 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法写入文件 %1。请选择另一个位置。</source>
        <translation>Cannot write the file %1. Choose another place.</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>导出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>导出 PNG…</source>
        <translation>Export PNG…</translation>
    </message>
    <message>
        <source>监视寄存器：</source>
        <translation>Watched registers:</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>记录到文件…</source>
        <translation>Record to file…</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>触点</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>%1（PLC 拒绝）</source>
        <translation>%1 (refused by the PLC)</translation>
    </message>
    <message>
        <source>PLC 拒绝读取此寄存器；更改监视列表后再试。</source>
        <translation>The PLC refuses to read this register; change the watch list, then try again.</translation>
    </message>
    <message>
        <source>应答 %1&#x3000;超时 %2&#x3000;PLC 拒绝 %3&#x3000;回复无效 %4&#x3000;周期中值 %5</source>
        <translation>answered %1   timed out %2   refused by the PLC %3   rejected %4   cycle median %5</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>光标 A&#x3000;%1</source>
        <translation>Cursor A  %1</translation>
    </message>
    <message>
        <source>光标 B&#x3000;%1</source>
        <translation>Cursor B  %1</translation>
    </message>
    <message>
        <source>Δt %1 秒&#x3000;%2</source>
        <translation>Δt %1 s  %2</translation>
    </message>
    <message>
        <source>各自缩放</source>
        <translation>Each on its own scale</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open record…</translation>
    </message>
    <message>
        <source>返回实时</source>
        <translation>Back to live</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open record</translation>
    </message>
    <message>
        <source>趋势 — %1</source>
        <translation>Trend — %1</translation>
    </message>
</context>
</TS>
